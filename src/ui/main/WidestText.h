#pragma once
// The width of the widest of many texts, found without measuring each: on a
// board of 150,000 discussions, measuring every title and author took
// seconds of the window's thread.
#include <QFont>
#include <QFontMetrics>
#include <array>
#include <cstddef>
#include <limits>
#include <string_view>
#include <vector>

namespace qfb {

// Texts (Windows-1252) in one of two fonts; Widest() is the largest
// QFontMetrics::horizontalAdvance among them. A text's width is first
// estimated as the sum of its characters' advances, which only kerning and
// shaping tell from the true one; only the texts estimated within a margin
// of the widest are measured. The texts must outlive the object.
class TWidestText final {
 public:
  explicit TWidestText(const QFont& font, const QFont& other = QFont());
  // text, shown in the other font when other, after extra pixels (a mark
  // before it).
  void Add(std::string_view text, bool other = false, int extra = 0);
  // 0 for none. Any width from enough on is as good as the widest (a column
  // that stops there): the first text found that wide ends the measuring.
  int Widest(int enough = std::numeric_limits<int>::max());
  // Texts Widest() measures, for tests.
  int Candidates() const;

 private:
  struct TFace {
    explicit TFace(const QFont& font);
    QFontMetrics Metrics;
    std::array<double, 256> Advance{};
  };
  struct TCandidate {
    double Estimate;
    std::string_view Text;
    bool Other;
    int Extra;
  };
  // Below this a text cannot be the widest, whatever its kerning.
  double Floor() const;

  std::array<TFace, 2> Faces_;
  std::vector<TCandidate> Candidates_;
  std::size_t PruneAt_ = 4096;
  double Max_ = 0;
};

}  // namespace qfb
