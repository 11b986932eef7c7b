/*
 * Turns text lengths, y positions and character indexes into offsets, lines and list positions for
 * the message panel, with plain arithmetic and linear scans that keep no state. The three lookups
 * answer -1 when nothing matches, so test a result before it indexes a list.
 */
#include "ui/main/PanelControls.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "image/ImageGeometry.h"
#include "ui/common/QtText.h"
#include "ui/common/UiColours.h"

namespace qfb {

// ---- Decisions ----

std::vector<int> SegmentStarts(const std::vector<TEnrTexte>& texts) {
  std::vector<int> starts;
  starts.reserve(texts.size());
  int offset = 0;
  for (const TEnrTexte& t : texts) {
    // Texts of sizes 5 and 3 start at 0 and 7: 5 characters and the 2 of the line break.
    starts.push_back(offset);
    offset += static_cast<int>(t.Text.size()) + 2;
  }
  return starts;
}

int DisplayLineAt(int y, int lineHeight, int lineCount) {
  if (lineHeight <= 0 || y < 0) return -1;
  const int d = y / lineHeight;
  return d < lineCount ? d : -1;
}

int SegmentOfLine(const std::vector<TEnrTexte>& texts, int d) {
  for (size_t s = 0; s < texts.size(); ++s)
    if (texts[s].FirstLine <= d && d <= texts[s].LastLine) return static_cast<int>(s);
  return -1;
}

int LinkAtIndex(const std::vector<TEnrLien>& links, int index) {
  for (size_t l = 0; l < links.size(); ++l)
    if (links[l].Start <= index && index <= links[l].Start + links[l].Length - 1)
      return static_cast<int>(l);
  return -1;
}

int EstimatedLines(int chars, double lineWidth, double averageWidth, double maxWidth) {
  if (chars <= 0 || lineWidth <= 0 || chars * maxWidth <= lineWidth) return 1;
  // Wrapping at word boundaries leaves the end of most lines empty.
  constexpr double kWrapLoss = 1.1;
  // 200 characters averaging 6 and at most 12 wide on a line of 600: 2400 exceeds 600, so 200 * 6
  // * 1.1 / 600 = 2.2 rounds up to 3.
  return std::max(1, static_cast<int>(std::ceil(chars * averageWidth * kWrapLoss / lineWidth)));
}

}  // namespace qfb
