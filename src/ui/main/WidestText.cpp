#include "ui/main/WidestText.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <string>
#include <utility>

#include "ui/common/QtText.h"

namespace qfb {

TWidestText::TFace::TFace(const QFont& font) : Metrics(font) {
  const QFontMetricsF exact(font);
  for (int b = 0; b < 256; ++b)
    Advance[static_cast<std::size_t>(b)] =
        exact.horizontalAdvance(ToQ(std::string(1, static_cast<char>(b))));
}

TWidestText::TWidestText(const QFont& font, const QFont& other)
    : Faces_{TFace(font), TFace(other)} {}

double TWidestText::Floor() const {
  // Kerning takes a pixel or two off a pair here and there, and a font
  // hinted to whole pixels rounds each advance: a margin that grows with
  // the text, never under a few pixels.
  return Max_ - 3 - Max_ / 16;
}

void TWidestText::Add(std::string_view text, bool other, int extra) {
  const TFace& face = Faces_[other ? 1 : 0];
  double e = extra;
  for (const char c : text) e += face.Advance[static_cast<unsigned char>(c)];
  if (e < Floor()) return;
  Max_ = std::max(Max_, e);
  Candidates_.push_back({e, text, other, extra});
  // Texts of ever growing widths would all stay: those left behind go,
  // seldom enough that thousands of texts near the widest cost little.
  if (Candidates_.size() >= PruneAt_) {
    const double floor = Floor();
    std::erase_if(Candidates_, [floor](const TCandidate& c) { return c.Estimate < floor; });
    PruneAt_ = std::max<std::size_t>(4096, 2 * Candidates_.size());
  }
}

int TWidestText::Candidates() const {
  const double floor = Floor();
  return static_cast<int>(
      std::count_if(Candidates_.begin(), Candidates_.end(),
                    [floor](const TCandidate& c) { return c.Estimate >= floor; }));
}

int TWidestText::Widest(int enough) {
  const double floor = Floor();
  std::erase_if(Candidates_, [floor](const TCandidate& c) { return c.Estimate < floor; });
  // The likeliest first, so that a column with a limit stops at once.
  std::sort(Candidates_.begin(), Candidates_.end(),
            [](const TCandidate& a, const TCandidate& b) { return a.Estimate > b.Estimate; });
  // An author names hundreds of rows: each text once.
  std::set<std::tuple<std::string_view, bool, int>> measured;
  int widest = 0;
  for (const TCandidate& c : Candidates_) {
    if (widest >= enough) break;
    if (!measured.insert({c.Text, c.Other, c.Extra}).second) continue;
    widest =
        std::max(widest, c.Extra + Faces_[c.Other ? 1 : 0].Metrics.horizontalAdvance(ToQ(c.Text)));
  }
  return widest;
}

}  // namespace qfb
