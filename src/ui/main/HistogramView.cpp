/*
 * Paints a translucent panel of fixed size from its own copy of the last histogram given.
 * SetHistogram only stores and asks for a repaint; paintEvent works out the scale, curves, bars
 * and texts anew each time. The two text methods also decide whether a clipping bar is drawn, so
 * bar and figure appear together.
 */
#include "ui/main/HistogramView.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace qfb {

namespace {
constexpr int kMargin = 8;
constexpr int kCurveHeight = 100;
constexpr int kTextHeight = 30;

// A fraction becomes a percentage with one decimal and a comma: 0.0123 gives "1,2".
QString Share(double share) {
  return QString::number(share * 100, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}
}  // namespace

THistogramView::THistogramView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnHistogramme"));
  // One pixel column for each of the 256 levels: 272 by 146 with margins and text.
  setFixedSize(256 + 2 * kMargin, kCurveHeight + 2 * kMargin + kTextHeight);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void THistogramView::SetHistogram(const THistogram& h) {
  Histogram_ = h;
  update();
}

QString THistogramView::ShadowsText() const {
  // A share equal to the mark still counts as none; the empty text tells paintEvent to leave out
  // the bar.
  if (Histogram_.ClippedShadows <= kClippedMark) return {};
  return QStringLiteral("Ombres bouchées : %1 %").arg(Share(Histogram_.ClippedShadows));
}

QString THistogramView::HighlightsText() const {
  if (Histogram_.ClippedHighlights <= kClippedMark) return {};
  return QStringLiteral("Hautes lumières brûlées : %1 %").arg(Share(Histogram_.ClippedHighlights));
}

void THistogramView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(20, 20, 20, 215));
  const std::uint32_t peak = Histogram_.Peak();
  // With no counts the scale below would divide by zero, so only the background is painted.
  if (peak == 0) return;
  const int bottom = kMargin + kCurveHeight;
  // A square root scale: a sky's peak would flatten everything else.
  const double scale = kCurveHeight / std::sqrt(static_cast<double>(peak));
  // With a peak of 10000 the scale is 1, so a count of 2500 stands 50 pixels high, half the height
  // rather than a quarter.
  const auto y = [&](std::uint32_t count) {
    return bottom - std::sqrt(static_cast<double>(count)) * scale;
  };
  QPainterPath luma;
  luma.moveTo(kMargin, bottom);
  for (int v = 0; v < 256; ++v) luma.lineTo(kMargin + v + 0.5, y(Histogram_.Luma[v]));
  luma.lineTo(kMargin + 256, bottom);
  p.fillPath(luma, QColor(170, 170, 170, 160));
  p.setRenderHint(QPainter::Antialiasing);
  const std::pair<const std::array<std::uint32_t, 256>*, QColor> channels[] = {
      {&Histogram_.Red, QColor(255, 70, 70)},
      {&Histogram_.Green, QColor(70, 220, 70)},
      {&Histogram_.Blue, QColor(90, 140, 255)}};
  for (const auto& [counts, colour] : channels) {
    QPainterPath line;
    line.moveTo(kMargin + 0.5, y((*counts)[0]));
    for (int v = 1; v < 256; ++v) line.lineTo(kMargin + v + 0.5, y((*counts)[v]));
    p.setPen(QPen(colour, 1));
    p.drawPath(line);
  }
  p.setRenderHint(QPainter::Antialiasing, false);
  // The clipped ends: a bar the height of the curves at the side concerned.
  const QString shadows = ShadowsText(), highlights = HighlightsText();
  // Both bars stay outside the curves, which span x from 8 to 264: this one covers 4 to 6, the
  // other starts at 265.
  if (!shadows.isEmpty()) p.fillRect(kMargin - 4, kMargin, 3, kCurveHeight, QColor(80, 140, 255));
  if (!highlights.isEmpty())
    p.fillRect(kMargin + 257, kMargin, 3, kCurveHeight, QColor(255, 70, 70));
  p.setPen(Qt::white);
  const QRect text(kMargin, bottom + 4, 256, kTextHeight - 4);
  // Both texts share one rectangle, at opposite corners, so that they can show together.
  p.drawText(text, Qt::AlignLeft | Qt::AlignTop, shadows);
  p.drawText(text, Qt::AlignRight | Qt::AlignBottom, highlights);
}

}  // namespace qfb
