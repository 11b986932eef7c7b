// Qt's own texts in French, as the reader installs them at start.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QAbstractProxyModel>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/time.h>

#include "support/TempDir.h"
#include "ui/Pump.h"
#include "ui/common/Dialogs.h"
#include "ui/common/FetchRunner.h"
#include "ui/common/Translations.h"

namespace qfb {
namespace {

// The French translators go onto the one application object, once for the suite, and each test
// then opens a real Qt dialog, copies its texts while it is up, closes it and compares the copies.
// The tests share nothing but those translators and the redirected settings, so they can run in
// any order.
class QtFrenchTest : public ::testing::Test {
 protected:
  // Needs a live QApplication, since qApp is dereferenced below.
  static void SetUpTestSuite() {
    // The file dialog keeps its history in the user's settings: not ours.
    static test::TempDir settings;
    // Redirected before any test makes a file dialog, which reads its saved state when built and
    // writes it back when destroyed. The folder is static so that it outlasts every dialog of the
    // suite.
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
      QSettings::setPath(format, QSettings::UserScope, QString::fromStdString(settings.path()));
    ASSERT_TRUE(InstallFrenchQt(*qApp));
  }
};

// Gives the captions a user would see: "&Oui" becomes "Oui", and hidden buttons are left out. The
// box must be on screen, because children of a hidden window count as not visible. Sorting makes
// the result independent of the platform's button order.
QStringList ButtonTexts(QWidget* box) {
  QStringList texts;
  for (auto* b : box->findChildren<QAbstractButton*>())
    if (b->isVisible()) texts << b->text().remove(QLatin1Char('&'));
  texts.sort();
  return texts;
}

// Escape during a download: the real question box, read while it is shown,
// then answered with its "Oui" button.
TEST_F(QtFrenchTest, AbortQuestionAnswersOuiOrNon) {
  QWidget window;
  window.show();
  bool aborted = false;
  TDownloadWatch watch(&window, [&] { aborted = true; });

  // Filled by the timer below while the box exists. If no box ever comes they stay empty and the
  // comparisons at the end fail.
  QStringList buttons;
  QString title, text, defaultButton;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // Null until the question is up, so the timer simply tries again 10 ms later.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    // Stopped before the click, so that a later tick cannot read or click the box again.
    poll.stop();
    buttons = ButtonTexts(box);
    title = box->windowTitle();
    text = box->text();
    if (box->defaultButton()) defaultButton = box->defaultButton()->text().remove(QLatin1Char('&'));
    // Found by its role, not by its caption: a missing translation then fails a comparison instead
    // of leaving the question unanswered.
    box->button(QMessageBox::Yes)->click();
  });
  poll.start(10);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Delivered directly to the window, so the test does not depend on which window has the keyboard
  // focus.
  QApplication::sendEvent(&window, &escape);
  // The question does not block: the loop turns until it is answered. By
  // time, not by turns: a turn with nothing to do returns at once.
  const bool stop = test::PumpUntil([&] { return watch.Stopped(); }, 5000);

  EXPECT_EQ(title, QStringLiteral("Attention"));
  EXPECT_EQ(text, QStringLiteral("Interrompre le téléchargement ?"));
  // In sorted order, as ButtonTexts returns them, not in the order shown.
  EXPECT_EQ(buttons, QStringList({QStringLiteral("Non"), QStringLiteral("Oui")}));
  EXPECT_EQ(defaultButton, QStringLiteral("Non"));
  EXPECT_TRUE(stop);
  EXPECT_TRUE(aborted);
}

// The save dialog of pictures is Qt's own: its texts come from the same
// translations.
TEST_F(QtFrenchTest, SaveDialogSpeaksFrench) {
  QFileDialog dialog;
  // A native dialog has no Qt child widgets, so the searches below would find nothing in it.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Unlike exec(), open() returns at once, which lets the test read the dialog while it is shown.
  dialog.open();
  QStringList labels;
  for (auto* l : dialog.findChildren<QLabel*>()) labels << l->text().remove(QLatin1Char('&'));
  const QStringList buttons = ButtonTexts(&dialog);
  const QString title = dialog.windowTitle();
  dialog.reject();
  // No caption was set, so this title is the one Qt gives a dialog in save mode.
  EXPECT_EQ(title, QStringLiteral("Enregistrer sous"));

  // Looks for single captions, as the dialog also has tool buttons; on failure the whole list is
  // printed.
  EXPECT_TRUE(buttons.contains(QStringLiteral("Enregistrer"))) << buttons.join(',').toStdString();
  EXPECT_TRUE(buttons.contains(QStringLiteral("Annuler"))) << buttons.join(',').toStdString();
  EXPECT_TRUE(labels.contains(QStringLiteral("Voir dans :"))) << labels.join('|').toStdString();
  EXPECT_TRUE(labels.contains(QStringLiteral("Nom de fichier :")));
  EXPECT_TRUE(labels.contains(QStringLiteral("Fichiers de type :")));
}

// The folder dialog as the program makes it: its dates in French, and its
// date column wide enough for the header and a date, within the view.
TEST_F(QtFrenchTest, FolderDialogDatesInFrenchUnderAWholeHeader) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.file("Photos"));
  // Local time, as the dialog shows it, so the expected 10:05 holds in any time zone.
  const QDateTime when(QDate(2024, 12, 18), QTime(10, 5));
  // utimes takes the access time first, then the modification time; the date column shows the
  // second.
  const timeval times[2] = {{static_cast<time_t>(when.toSecsSinceEpoch()), 0},
                            {static_cast<time_t>(when.toSecsSinceEpoch()), 0}};
  ASSERT_EQ(utimes(dir.file("Photos").c_str(), times), 0);
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  TDialogs::PrepareFileDialog(dialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setViewMode(QFileDialog::Detail);
  dialog.setDirectory(QString::fromStdString(dir.path()));
  dialog.open();
  auto* files = dialog.findChild<QFileSystemModel*>();
  auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_TRUE(files && details);
  const QModelIndex folder = files->index(QString::fromStdString(dir.file("Photos")));
  // The model reads folders on another thread and has no rows for them until that is done.
  ASSERT_TRUE(test::PumpUntil([&] { return files->rowCount(folder.parent()) >= 1; }, 5000));
  // The view may show the files through a proxy. An index belongs to one model only, so the
  // folder's index is mapped before the view's model is asked for its date.
  auto* shown = qobject_cast<QAbstractProxyModel*>(details->model());
  const QModelIndex row = shown ? shown->mapFromSource(folder) : folder;
  const QString date =
      details->model()->data(row.siblingAtColumn(TDialogs::kDateColumn)).toString();
  EXPECT_EQ(date, QStringLiteral("18/12/2024 10:05"));

  QHeaderView* header = details->header();
  const QString title =
      details->model()->headerData(TDialogs::kDateColumn, Qt::Horizontal).toString();
  EXPECT_EQ(title, QStringLiteral("Dernière modification"));
  const int width = header->sectionSize(TDialogs::kDateColumn);
  // The header and the rows may use different fonts, so each text is measured with its own and
  // given 8 pixels to spare.
  EXPECT_GE(width, header->fontMetrics().horizontalAdvance(title) + 8) << "header cut";
  EXPECT_GE(width, details->fontMetrics().horizontalAdvance(date) + 8) << "date cut";
  // Left edge plus width is the column's right edge: at 300 and 120 wide, it needs a viewport of
  // at least 420.
  EXPECT_LE(header->sectionViewportPosition(TDialogs::kDateColumn) + width,
            details->viewport()->width())
      << "the column runs off the view";
  dialog.reject();
}

// Every text of the file dialog reads in French, the list of the folder's
// files included (its kind column said "Folder").
TEST_F(QtFrenchTest, FileDialogListsAndLabelsInFrench) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.file("Photos"));
  test::WriteAll(dir.file("note.txt"), "x");
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setViewMode(QFileDialog::Detail);
  dialog.setDirectory(QString::fromStdString(dir.path()));
  dialog.open();
  auto* model = dialog.findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  const QModelIndex folder = model->index(QString::fromStdString(dir.file("Photos")));
  // Two rows are expected: the folder and the note.
  ASSERT_TRUE(test::PumpUntil([&] { return model->rowCount(folder.parent()) >= 2; }, 5000));

  QStringList texts;
  for (int c = 0; c < model->columnCount(); ++c)
    texts << model->headerData(c, Qt::Horizontal).toString();
  // Column 2 of QFileSystemModel is the kind, after name and size.
  const QString kind = model->data(folder.siblingAtColumn(2)).toString();
  texts << kind;
  for (auto* b : dialog.findChildren<QAbstractButton*>()) texts << b->text() << b->toolTip();
  for (auto* l : dialog.findChildren<QLabel*>()) texts << l->text();
  for (auto* v : dialog.findChildren<QAbstractItemView*>()) {
    QAbstractItemModel* m = v->model();
    // The file model is skipped because its rows are file names, not texts to translate. The other
    // views, such as the sidebar and the drop-down lists, are read at their top level.
    if (!m || m == model) continue;
    for (int r = 0; r < m->rowCount(); ++r) texts << m->index(r, 0).data().toString();
  }
  dialog.reject();
  // Without this "&Save" would slip past the list below, which holds "Save".
  for (QString& t : texts) t.remove(QLatin1Char('&'));
  texts.removeAll(QString());

  EXPECT_EQ(kind, QStringLiteral("Dossier"));
  // Compared as whole texts, so a longer text that merely contains "File" is not reported.
  const QStringList english = {QStringLiteral("Name"),
                               QStringLiteral("Size"),
                               QStringLiteral("Kind"),
                               QStringLiteral("Date Modified"),
                               QStringLiteral("Folder"),
                               QStringLiteral("File"),
                               QStringLiteral("Drive"),
                               QStringLiteral("Shortcut"),
                               QStringLiteral("Unknown"),
                               QStringLiteral("Back"),
                               QStringLiteral("Forward"),
                               QStringLiteral("Parent Directory"),
                               QStringLiteral("Create New Folder"),
                               QStringLiteral("List View"),
                               QStringLiteral("Detail View"),
                               QStringLiteral("Computer"),
                               QStringLiteral("Look in:"),
                               QStringLiteral("File name:"),
                               QStringLiteral("Files of type:"),
                               QStringLiteral("Save"),
                               QStringLiteral("Cancel"),
                               QStringLiteral("Save As"),
                               QStringLiteral("Recent Places"),
                               QStringLiteral("My Computer")};
  for (const QString& t : texts)
    EXPECT_FALSE(english.contains(t)) << t.toStdString() << " is left in English";

  // The texts of its menu and questions, shown only on demand.
  const std::pair<const char*, const char*> onDemand[] = {
      {"QFileDialog", "&Rename"},
      {"QFileDialog", "&Delete"},
      {"QFileDialog", "Show &hidden files"},
      {"QFileDialog", "&New Folder"},
      {"QFileDialog", "New Folder"},
      {"QFileDialog", "All Files (*)"},
      {"QFileDialog", "Are you sure you want to delete '%1'?"},
      {"QFileDialog", "%1 already exists.\nDo you want to replace it?"},
      {"QFileDialog", "Recent Places"},
      {"QFileDialog", "Sidebar"},
      {"QFileSystemModel", "Date Modified"},
      {"QFileSystemModel", "Name"},
      {"QAbstractFileIconProvider", "Drive"},
      {"QAbstractFileIconProvider", "Unknown"},
      {"QAbstractFileIconProvider", "Shortcut"},
  };
  // translate() returns the source unchanged when it finds no translation, so a difference proves
  // there is one. The key must match exactly, ampersand and %1 included: "&New Folder" and "New
  // Folder" are separate entries.
  for (const auto& [context, source] : onDemand)
    EXPECT_NE(QCoreApplication::translate(context, source), QString::fromUtf8(source))
        << context << " " << source;
}

}  // namespace
}  // namespace qfb
