/*
 * Asks the user through Qt's boxes, unless a queue holds a prepared answer, which is then taken
 * from the front in place of the box. The queues are function-local statics handed out by
 * reference, so whoever fills them and the dialog methods share the same ones.
 */
#include "ui/Dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace qfb {

std::deque<QMessageBox::StandardButton>& TDialogs::NextAnswers() {
  static std::deque<QMessageBox::StandardButton> answers;
  return answers;
}

QStringList& TDialogs::ShownTexts() {
  static QStringList texts;
  return texts;
}

std::deque<QString>& TDialogs::NextSaveNames() {
  static std::deque<QString> names;
  return names;
}

QString TDialogs::AskSaveFileName(QWidget* parent, const QString& suggested) {
  if (!NextSaveNames().empty()) {
    const QString name = NextSaveNames().front();
    NextSaveNames().pop_front();
    return name;
  }
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.selectFile(suggested);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const QString chosen = dialog.selectedFiles().first();
  // A name in a folder that does not exist yields the same empty text as a cancel, so callers have
  // one case to handle.
  return QFileInfo(chosen).absoluteDir().exists() ? chosen : QString();
}

bool TDialogs::AskYesNo(QWidget* parent, const QString& title, const QString& text) {
  if (!NextAnswers().empty()) {
    const auto a = NextAnswers().front();
    NextAnswers().pop_front();
    ShownTexts() << text;
    return a == QMessageBox::Yes;
  }
  return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

void TDialogs::ShowError(QWidget* parent, const QString& title, const QString& text) {
  // An error box uses up one queued answer as well, whatever its value, so a test must count it in
  // the order.
  if (!NextAnswers().empty()) {
    NextAnswers().pop_front();
    ShownTexts() << text;
    return;
  }
  QMessageBox::warning(parent, title, text);
}

}  // namespace qfb
