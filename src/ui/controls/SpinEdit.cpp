/*
 * Lets an out-of-range number be typed by calling it intermediate instead of invalid, then clamps
 * it in fixup. Value reads the text as it stands, without waiting for that.
 */
#include "ui/controls/SpinEdit.h"

#include <algorithm>
#include <optional>

namespace qfb {

namespace {

// Parsed in 64 bits, so that 3000000000 is clamped to the maximum instead of failing as an int
// would.
std::optional<qlonglong> ParseNumber(const QString& text) {
  bool ok = false;
  const qlonglong n = text.trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return n;
}

}  // namespace

TSpinEdit::TSpinEdit(QWidget* parent, int minimum, int maximum, int step, int noNumber)
    : QSpinBox(parent), NoNumber_(noNumber) {
  setRange(minimum, maximum);
  setSingleStep(step);
  setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

int TSpinEdit::Value() const {
  const auto n = ParseNumber(cleanText());
  if (!n) return NoNumber_;
  return static_cast<int>(std::clamp<qlonglong>(*n, minimum(), maximum()));
}

QValidator::State TSpinEdit::validate(QString& input, int&) const {
  const QString t = input.trimmed();
  if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+"))
    return QValidator::Intermediate;
  const auto n = ParseNumber(t);
  if (!n) return QValidator::Invalid;
  // With a minimum of 10, the "5" on the way to "50" must not be refused.
  return *n >= minimum() && *n <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void TSpinEdit::fixup(QString& input) const {
  // Text that is no number is left unchanged.
  if (const auto n = ParseNumber(input))
    input = QString::number(std::clamp<qlonglong>(*n, minimum(), maximum()));
}

int TSpinEdit::valueFromText(const QString& text) const {
  const auto n = ParseNumber(text);
  if (!n) return NoNumber_;
  return static_cast<int>(std::clamp<qlonglong>(*n, minimum(), maximum()));
}

}  // namespace qfb
