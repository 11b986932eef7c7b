#pragma once
// The command panel's controls, made at their place in the old form's
// coordinates.
#include <QString>

class QCheckBox;
class QIcon;
class QLabel;
class QToolButton;
class QWidget;

namespace qfb {

QToolButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int x, int y,
                        int w, int h, const QIcon& icon, bool pictureAbove);
QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& caption, int x, int y,
                     bool checked, bool enabled);
QLabel* MakeLabel(QWidget* parent, const QString& caption, int x, int y);

}  // namespace qfb
