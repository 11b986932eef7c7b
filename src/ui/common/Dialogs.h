#pragma once
// The program's message boxes. Tests queue the answers instead of clicking,
// so that no test ever blocks on a modal window.
#include <QMessageBox>
#include <QString>
#include <deque>

class QFileDialog;
class QWidget;

namespace qfb {

class TDialogs final {
 public:
  // Yes/No question with the question icon, No by default.
  static bool AskYesNo(QWidget* parent, const QString& title, const QString& text);
  // Yes/No/Cancel ("Oui", "Non", "Annuler") with the question icon; Escape
  // and closing the box cancel. Yes, No or Cancel.
  static QMessageBox::StandardButton AskYesNoCancel(QWidget* parent, const QString& title,
                                                    const QString& text);
  // An error report with the warning icon.
  static void ShowError(QWidget* parent, const QString& title, const QString& text);
  // An error report with the error icon.
  static void ShowCritical(QWidget* parent, const QString& title, const QString& text);
  // The save dialog: a file name in an existing folder, preset to `preset`;
  // empty when cancelled.
  static QString AskSaveFileName(QWidget* parent, const QString& preset);
  // The folder dialog; empty when cancelled.
  static QString AskFolder(QWidget* parent, const QString& title);

  // The file dialogs' column of dates.
  static constexpr int kDateColumn = 3;
  // What the save and folder dialogs are made with: in Qt's own dialog, its
  // dates in French and their column wide enough for its header.
  static void PrepareFileDialog(QFileDialog& dialog);

  // Nobody is there to answer (the program ends on a signal): no box is
  // shown; reports go to standard error, questions take their default
  // answer and the file dialogs are cancelled.
  static void SetNobodyToAnswer(bool nobody);
  static bool NobodyToAnswer();

  // Seam for tests: while answers are queued, no box is shown; each call
  // takes the next answer and records the text it would have shown.
  static std::deque<QMessageBox::StandardButton>& NextAnswers();
  static QStringList& ShownTexts();
  static QList<QMessageBox::Icon>& ShownIcons();
  // While names are queued, the save dialog is not shown: each call takes
  // the next name (an empty one cancels) and records the preset.
  static std::deque<QString>& NextFileNames();
  static QStringList& PresetFileNames();
  // While folders are queued, the folder dialog is not shown.
  static std::deque<QString>& NextFolders();
};

}  // namespace qfb
