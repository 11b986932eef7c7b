#include "ui/common/Dialogs.h"

#include <QFileDialog>
#include <QPushButton>
#include <cstdio>

namespace qfb {

namespace {

bool gNobodyToAnswer = false;

void SayOnStandardError(const QString& title, const QString& text) {
  const QByteArray line = (title + QStringLiteral(" : ") + text + QLatin1Char('\n')).toLocal8Bit();
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
  std::fflush(stderr);
}

}  // namespace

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
  if (gNobodyToAnswer) {
    SayOnStandardError(title, text);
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

QString TDialogs::AskSaveFileName(QWidget* parent, const QString& preset) {
  if (!NextFileNames().empty()) {
    QString name = NextFileNames().front();
    NextFileNames().pop_front();
    PresetFileNames() << preset;
    return name;
  }
  if (gNobodyToAnswer) return {};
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
  if (gNobodyToAnswer) return {};
  QFileDialog dialog(parent, title);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

}  // namespace qfb
