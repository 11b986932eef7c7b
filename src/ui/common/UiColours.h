#pragma once
#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include "text/DateTime.h"
#include "text/TextTools.h"

namespace qfb {

// 0x00BBGGRR to QColor; the window-colour constant follows the palette.
inline QColor ToQColor(TColour c) {
  if (c == clWindowColour) return QGuiApplication::palette().color(QPalette::Base);
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Light yellow on odd days of the month, else the window colour.
inline TColour DayColour(TDateTime date) {
  return (DayOfMonth(date) % 2 == 1) ? TColour(0xD0FFFF) : clWindowColour;
}

}  // namespace qfb
