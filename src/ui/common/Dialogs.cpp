#include "ui/common/Dialogs.h"

#include <QFileDialog>
#include <QPushButton>

namespace qfb {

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

bool TDialogs::AskYesNo(QWidget* parent, const QString& title, const QString& text) {
  if (!NextAnswers().empty()) {
    const auto a = NextAnswers().front();
    NextAnswers().pop_front();
    ShownTexts() << text;
    ShownIcons() << QMessageBox::Question;
    return a == QMessageBox::Yes;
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
    return a == QMessageBox::Yes || a == QMessageBox::No ? a : QMessageBox::Cancel;
  }
  QMessageBox box(QMessageBox::Question, title, text,
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
  box.button(QMessageBox::Yes)->setText(QStringLiteral("&Oui"));
  box.button(QMessageBox::No)->setText(QStringLiteral("&Non"));
  box.button(QMessageBox::Cancel)->setText(QStringLiteral("Annuler"));
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::Cancel);
  const int answer = box.exec();
  return answer == QMessageBox::Yes || answer == QMessageBox::No
             ? static_cast<QMessageBox::StandardButton>(answer)
             : QMessageBox::Cancel;
}

void TDialogs::ShowError(QWidget* parent, const QString& title, const QString& text) {
  if (!NextAnswers().empty()) {
    NextAnswers().pop_front();
    ShownTexts() << text;
    ShownIcons() << QMessageBox::Warning;
    return;
  }
  QMessageBox::warning(parent, title, text);
}

void TDialogs::ShowCritical(QWidget* parent, const QString& title, const QString& text) {
  if (!NextAnswers().empty()) {
    NextAnswers().pop_front();
    ShownTexts() << text;
    ShownIcons() << QMessageBox::Critical;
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

QString TDialogs::AskSaveFileName(QWidget* parent, const QString& preset) {
  if (!NextFileNames().empty()) {
    QString name = NextFileNames().front();
    NextFileNames().pop_front();
    PresetFileNames() << preset;
    return name;
  }
  QFileDialog dialog(parent);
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

QString TDialogs::AskFolder(QWidget* parent, const QString& title) {
  if (!NextFolders().empty()) {
    QString folder = NextFolders().front();
    NextFolders().pop_front();
    return folder;
  }
  QFileDialog dialog(parent, title);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

}  // namespace qfb
