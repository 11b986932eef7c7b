/*
 * Saves a list of pictures one at a time: SaveAll settles the folder and the file names and
 * creates the job, SaveNext fetches one picture, its callback writes the file and queues the next
 * SaveNext, and End reports the outcome. Job_ is set just while a save runs, and guards against a
 * second save, late results and stray Escape keys. Stop raises a flag that is read between steps,
 * so a file copy under way is completed.
 */
#include "ui/main/PictureSaver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "image/PictureNames.h"
#include "net/FetchPage.h"
#include "settings/MainState.h"
#include "ui/common/Dialogs.h"
#include "ui/common/FetchRunner.h"
#include "ui/common/QtText.h"

namespace qfb {

// State of one save, shared with the fetch callbacks so that it outlives End while one of them
// still holds it. Names runs parallel to Pictures and Next is the index into both; when SaveNext
// begins, Saved and Failed add up to Next.
struct TPictureSaver::TJob {
  std::vector<TPictureRef> Pictures;
  std::vector<std::string> Names;
  QString Folder;
  std::size_t Next = 0;
  int Saved = 0;
  int Failed = 0;
  bool Stop = false;
};

TPictureSaver::TPictureSaver(QWidget* window, const TMainState& state, TFetchRunner& runner)
    : QObject(window), Window_(window), State_(state), Runner_(runner) {}

TPictureSaver::~TPictureSaver() {
  if (Job_) qApp->removeEventFilter(this);
}

void TPictureSaver::SaveAll(std::vector<TPictureRef> pictures) {
  if (Job_) return;
  if (pictures.empty()) {
    TDialogs::ShowError(Window_, QStringLiteral("Enregistrer"),
                        QStringLiteral("Cette discussion n'a pas d'image."));
    return;
  }
  auto job = std::make_shared<TJob>();
  job->Pictures = std::move(pictures);
  const QString folder = TDialogs::AskFolder(
      Window_, QStringLiteral("Enregistrer toutes les images de la discussion"));
  // Job_ is still unset here, so giving up at this question or the next needs no clean-up.
  if (folder.isEmpty()) return;
  const QDir dir(folder);
  std::vector<std::string> addresses;
  for (const TPictureRef& p : job->Pictures) addresses.push_back(p.Url);
  const auto inFolder = [&dir](const std::string& name) {
    return QFileInfo::exists(dir.filePath(ToQ(name)));
  };
  // Named first without regard to the folder, to learn which files would be overwritten. Only a No
  // asks for the names again, this time with inFolder to tell which are taken.
  job->Names = SavedPictureNames(addresses, nullptr);
  const auto present = std::count_if(job->Names.begin(), job->Names.end(), inFolder);
  if (present > 0) {
    const QMessageBox::StandardButton answer = TDialogs::AskYesNoCancel(
        Window_, QStringLiteral("Enregistrer"),
        present == 1 ? QStringLiteral("Un fichier du même nom existe déjà dans ce "
                                      "dossier. Le remplacer ?\n\n« Non » enregistre "
                                      "l'image sous un autre nom.")
                     : QStringLiteral("%1 fichiers des mêmes noms existent déjà dans ce "
                                      "dossier. Les remplacer ?\n\n« Non » enregistre "
                                      "ces images sous d'autres noms.")
                           .arg(present));
    if (answer == QMessageBox::Cancel) return;
    if (answer == QMessageBox::No) job->Names = SavedPictureNames(addresses, inFolder);
  }
  job->Folder = folder;
  Job_ = job;
  // Escape reaches whichever widget has the focus: watched for the whole
  // application while saving.
  qApp->installEventFilter(this);
  constexpr TColour kSaveGaugeColour = 0x008000;
  if (IProgressSink* g = Runner_.Gauge())
    g->StartProgress(kSaveGaugeColour, static_cast<int>(job->Pictures.size()), true);
  emit Status(QStringLiteral("Enregistrement des images... (Échap pour arrêter)"));
  SaveNext();
}

void TPictureSaver::Stop() {
  if (Job_) Job_->Stop = true;
}

bool TPictureSaver::eventFilter(QObject* watched, QEvent* event) {
  if (Job_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Escape in another window, such as a dialog, is left alone. In this one it is swallowed, so
    // that the focused widget doesn't act on it as well.
    if (w && Window_ && (w == Window_ || Window_->isAncestorOf(w))) {
      Stop();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void TPictureSaver::SaveNext() {
  const std::shared_ptr<TJob> job = Job_;
  if (!job) return;
  if (job->Stop || job->Next >= job->Pictures.size()) {
    End();
    return;
  }
  const TPictureRef& picture = job->Pictures[job->Next];
  Runner_.Start(
      PictureRequest(picture, State_.LocalDir, TFetchRunner::RandomSample(4)),
      [job] { job->Stop = true; },
      [this, job](const TFetchResult& r) {
        if (job != Job_) return;
        if (job->Stop) {
          End();
          return;
        }
        // Copied beside its final name, then renamed: a stop or a full disk
        // never leaves a part of a picture under the name of a whole one.
        const QString target = QDir(job->Folder).filePath(ToQ(job->Names[job->Next]));
        const QString part = target + QStringLiteral(".part");
        // QFile::copy refuses to overwrite, so a .part file left over from before would make the
        // copy fail.
        QFile::remove(part);
        // The order matters: the old file goes only after the new one is completely copied, and it
        // has to go before the rename because QFile::rename doesn't replace an existing file.
        const bool saved = r.Code == TFetchCode::kReady && QFile::copy(ToQ(r.Path), part) &&
                           (!QFileInfo::exists(target) || QFile::remove(target)) &&
                           QFile::rename(part, target);
        if (saved) {
          ++job->Saved;
        } else {
          QFile::remove(part);
          ++job->Failed;
        }
        // A failed picture is passed over too, so one bad address doesn't end the save.
        ++job->Next;
        if (IProgressSink* g = Runner_.Gauge()) g->StepProgress(static_cast<int>(job->Next));
        // The next one from the event loop: local files come back at once,
        // and an Escape pressed meanwhile is seen before it.
        QTimer::singleShot(0, this, [this] { SaveNext(); });
      });
}

void TPictureSaver::End() {
  // Job_ is cleared before anything is reported: Saving() is already false for whoever receives
  // Status and while the error dialog is open.
  const std::shared_ptr<TJob> job = std::exchange(Job_, nullptr);
  qApp->removeEventFilter(this);
  if (!job) return;
  const int total = static_cast<int>(job->Pictures.size());
  const QString saved = job->Saved == 1 ? QStringLiteral("1 image enregistrée")
                                        : QStringLiteral("%1 images enregistrées").arg(job->Saved);
  // A stop that comes after the last picture counts as a finished save: of 10 pictures, Next at 4
  // is reported as stopped, Next at 10 is not.
  if (job->Stop && job->Next < job->Pictures.size()) {
    // The gauge stays a moment where the save stopped.
    if (IProgressSink* g = Runner_.Gauge()) g->StepProgress(job->Saved);
    emit Status(QStringLiteral("Enregistrement arrêté : %1 sur %2.").arg(saved).arg(total));
    QTimer::singleShot(1500, this, [this] {
      // A new save may be using the gauge by the time the timer fires; it is then left alone.
      if (IProgressSink* g = Runner_.Gauge(); g && !Job_) g->HideProgress();
    });
  } else {
    if (IProgressSink* g = Runner_.Gauge()) g->HideProgress();
    emit Status(QStringLiteral("%1 sur %2.").arg(saved).arg(total));
  }
  if (job->Failed > 0)
    TDialogs::ShowError(
        Window_, QStringLiteral("Enregistrer"),
        job->Failed == 1
            ? QStringLiteral("Une image n'a pas pu être enregistrée.")
            : QStringLiteral("%1 images n'ont pas pu être enregistrées.").arg(job->Failed));
}

}  // namespace qfb
