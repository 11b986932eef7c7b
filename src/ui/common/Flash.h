#pragma once
// Showing a match: a rectangle inverted three times, 100 ms on and 100 ms
// off, leaving nothing changed on screen.
#include <QRect>

class QWidget;

namespace qfb {

void FlashRect(QWidget* surface, const QRect& rect);
// Waits while the window keeps painting (no user input is handled).
void WaitMs(int ms);
// Tests set it to 0 so that flashing costs nothing.
int& FlashStepMs();

}  // namespace qfb
