/*
 * Puts questions, messages and file choices to the user, or settles them without a window. Every
 * function that asks or shows something takes a queued answer first and then opens nothing; with
 * an empty queue a dialog opens, unless the function finds gNobodyToAnswer set and settles by
 * itself. The queues and the records of shown texts are static objects returned by reference, so
 * callers fill and read them directly, and they last for the whole run.
 */
#include "ui/common/Dialogs.h"

#include <QEvent>
#include <QFileDialog>
#include <QPushButton>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLayout>
#include <QLocale>
#include <QTreeView>
#include <algorithm>
#include <cstdio>

namespace qfb {

namespace {

bool gNobodyToAnswer = false;

void SayOnStandardError(const QString& title, const QString& text) {
  // Converted to the locale's 8-bit encoding, as the bytes go straight to the stream.
  const QByteArray line = (title + QStringLiteral(" : ") + text + QLatin1Char('\n')).toLocal8Bit();
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
  std::fflush(stderr);
}

// Qt's file model writes its dates in the system's locale, English on most
// machines set to C: the dialog's dates are given again in the program's.
class TFrenchDates final : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  // Only the displayed text of the date column changes; other roles, and a source that is not a
  // QFileSystemModel, get the base answer. The index is mapped first, because the file model knows
  // only its own indexes.
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::DisplayRole && index.column() == TDialogs::kDateColumn)
      if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
        return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
    return QIdentityProxyModel::data(index, role);
  }
};

// Widens its dialog, when shown, until the detail view's columns fit.
class TWideEnough final : public QObject {
 public:
  // The dialog is the parent, so the filter is destroyed with it; the view is only pointed to.
  TWideEnough(QTreeView* details, QWidget* dialog) : QObject(dialog), Details_(details) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* dialog = static_cast<QWidget*>(watched);
      // Applies the pending layout first, since the viewport's width is not final before that.
      // With columns totalling 700 and a viewport of 620, the dialog grows by 80.
      if (QLayout* layout = dialog->layout()) layout->activate();
      const int missing = Details_->header()->length() - Details_->viewport()->width();
      if (missing > 0) dialog->resize(dialog->width() + missing, dialog->height());
    }
    // The event is only observed: the dialog must still receive its Show.
    return false;
  }

 private:
  QTreeView* Details_;
};

}  // namespace

// Must be called before exec, since the widening waits for the dialog's Show event.
void TDialogs::PrepareFileDialog(QFileDialog& dialog) {
  dialog.setProxyModel(new TFrenchDates(&dialog));
  // The view is looked up by the object name that Qt's own dialog gives it. A dialog without such
  // a view gets no column work and no widening.
  auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!details) return;
  // The date column as wide as its header ("Dernière modification") and a
  // date of two-digit day and month.
  QHeaderView* header = details->header();
  const QString sample =
      QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(22, 58)), QLocale::ShortFormat);
  const int room = header->style()->pixelMetric(QStyle::PM_HeaderMargin) * 4 +
                   header->style()->pixelMetric(QStyle::PM_HeaderMarkSize);
  // The larger of the two needs wins, and the resize below can only widen the column, never narrow
  // it.
  const int wanted = std::max(header->sectionSizeHint(kDateColumn),
                              details->fontMetrics().horizontalAdvance(sample) + room);
  header->resizeSection(kDateColumn, std::max(header->sectionSize(kDateColumn), wanted));
  header->setMinimumSectionSize(std::min(header->minimumSectionSize(), wanted));
  // Wide enough to show every column, once shown at its size.
  dialog.installEventFilter(new TWideEnough(details, &dialog));
}

void TDialogs::SetNobodyToAnswer(bool nobody) { gNobodyToAnswer = nobody; }
bool TDialogs::NobodyToAnswer() { return gNobodyToAnswer; }

std::deque<QMessageBox::StandardButton>& TDialogs::NextAnswers() {
  static std::deque<QMessageBox::StandardButton> answers;
  return answers;
}

QStringList& TDialogs::ShownTexts() {
  static QStringList texts;
  return texts;
}

QList<QMessageBox::Icon>& TDialogs::ShownIcons() {
  static QList<QMessageBox::Icon> icons;
  return icons;
}

// True only for an explicit Yes. With nobody to answer, the question goes to standard error with
// "Non." behind it and counts as refused; in the real box No is the default button.
bool TDialogs::AskYesNo(QWidget* parent, const QString& title, const QString& text) {
  if (!NextAnswers().empty()) {
    const auto a = NextAnswers().front();
    NextAnswers().pop_front();
    ShownTexts() << text;
    ShownIcons() << QMessageBox::Question;
    return a == QMessageBox::Yes;
  }
  if (gNobodyToAnswer) {
    SayOnStandardError(title, text + QStringLiteral(" Non."));
    return false;
  }
  return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

QMessageBox::StandardButton TDialogs::AskYesNoCancel(QWidget* parent, const QString& title,
                                                     const QString& text) {
  if (!NextAnswers().empty()) {
    const auto a = NextAnswers().front();
    NextAnswers().pop_front();
    ShownTexts() << text;
    ShownIcons() << QMessageBox::Question;
    // A queued answer other than Yes or No counts as Cancel, just as the real box's result does
    // below.
    return a == QMessageBox::Yes || a == QMessageBox::No ? a : QMessageBox::Cancel;
  }
  QMessageBox box(QMessageBox::Question, title, text,
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
  box.button(QMessageBox::Yes)->setText(QStringLiteral("&Oui"));
  box.button(QMessageBox::No)->setText(QStringLiteral("&Non"));
  box.button(QMessageBox::Cancel)->setText(QStringLiteral("Annuler"));
  // Enter on the untouched box means No, and Escape means Cancel.
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::Cancel);
  const int answer = box.exec();
  return answer == QMessageBox::Yes || answer == QMessageBox::No
             ? static_cast<QMessageBox::StandardButton>(answer)
             : QMessageBox::Cancel;
}

// A message uses up one queued answer although its value is ignored. Whoever fills NextAnswers
// must therefore count one entry for each message as well as for each question, or the later
// answers shift.
void TDialogs::ShowError(QWidget* parent, const QString& title, const QString& text) {
  if (!NextAnswers().empty()) {
    NextAnswers().pop_front();
    ShownTexts() << text;
    ShownIcons() << QMessageBox::Warning;
    return;
  }
  if (gNobodyToAnswer) {
    SayOnStandardError(title, text);
    return;
  }
  QMessageBox::warning(parent, title, text);
}

// Same order of choices as ShowError, and the same queue; only the recorded icon and the box
// differ.
void TDialogs::ShowCritical(QWidget* parent, const QString& title, const QString& text) {
  if (!NextAnswers().empty()) {
    NextAnswers().pop_front();
    ShownTexts() << text;
    ShownIcons() << QMessageBox::Critical;
    return;
  }
  if (gNobodyToAnswer) {
    SayOnStandardError(title, text);
    return;
  }
  QMessageBox::critical(parent, title, text);
}

std::deque<QString>& TDialogs::NextFileNames() {
  static std::deque<QString> names;
  return names;
}

QStringList& TDialogs::PresetFileNames() {
  static QStringList presets;
  return presets;
}

// Returns an empty string when the user cancels or nobody can answer, and callers must take that
// as no choice. The proposed name is recorded only when a queued name is used.
QString TDialogs::AskSaveFileName(QWidget* parent, const QString& preset) {
  if (!NextFileNames().empty()) {
    QString name = NextFileNames().front();
    NextFileNames().pop_front();
    PresetFileNames() << preset;
    return name;
  }
  if (gNobodyToAnswer) return {};
  QFileDialog dialog(parent);
  PrepareFileDialog(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);  // in a folder that exists
  dialog.selectFile(preset);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

std::deque<QString>& TDialogs::NextFolders() {
  static std::deque<QString> folders;
  return folders;
}

// Has its own queue, separate from that of file names, and does not record the title. An empty
// string again means that no folder was chosen.
QString TDialogs::AskFolder(QWidget* parent, const QString& title) {
  if (!NextFolders().empty()) {
    QString folder = NextFolders().front();
    NextFolders().pop_front();
    return folder;
  }
  if (gNobodyToAnswer) return {};
  QFileDialog dialog(parent, title);
  PrepareFileDialog(dialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

}  // namespace qfb
