#pragma once
// The viewer's histogram (H): luminance as a grey area, red, green and blue
// as lines, and the clipped ends marked and said in figures.
#include <QWidget>

#include "image/Histogram.h"

namespace qfb {

class THistogramView final : public QWidget {
  Q_OBJECT
 public:
  explicit THistogramView(QWidget* parent);
  void SetHistogram(const THistogram& h);
  const THistogram& Histogram() const { return Histogram_; }
  // The texts under the curves: the clipped shares, when worth a mark.
  QString ShadowsText() const;
  QString HighlightsText() const;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  THistogram Histogram_;
};

}  // namespace qfb
