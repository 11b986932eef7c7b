#pragma once
// The program's message boxes. Tests queue the answers instead of clicking,
// so that no test ever blocks on a modal window.
#include <QMessageBox>
#include <QString>
#include <deque>

class QWidget;

namespace qfb {

class TDialogs final {
 public:
  // Yes/No question with the question icon, No by default.
  static bool AskYesNo(QWidget* parent, const QString& title, const QString& text);
  // An error report with the warning icon.
  static void ShowError(QWidget* parent, const QString& title, const QString& text);

  // A save dialog that accepts only an existing folder; empty when cancelled.
  static QString AskSaveFileName(QWidget* parent, const QString& suggested);

  // Seam for tests: while answers are queued, no box is shown; each call
  // takes the next answer and records the text it would have shown.
  static std::deque<QMessageBox::StandardButton>& NextAnswers();
  static QStringList& ShownTexts();
  // Seam for tests: file names (or "" for a cancel) given instead of the
  // save dialog while queued.
  static std::deque<QString>& NextSaveNames();
};

}  // namespace qfb
