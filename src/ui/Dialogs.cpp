#include "ui/Dialogs.h"

namespace qfb {

std::deque<QMessageBox::StandardButton>& TDialogs::NextAnswers() {
  static std::deque<QMessageBox::StandardButton> answers;
  return answers;
}

QStringList& TDialogs::ShownTexts() {
  static QStringList texts;
  return texts;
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
  if (!NextAnswers().empty()) {
    NextAnswers().pop_front();
    ShownTexts() << text;
    return;
  }
  QMessageBox::warning(parent, title, text);
}

}  // namespace qfb
