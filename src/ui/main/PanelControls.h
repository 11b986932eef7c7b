#pragma once
// What the message panel's blocks draw with, and the choices about their text
// that need no widget.
#include <vector>

#include "forum/Records.h"

namespace qfb {

// Colours of the panel, 0x00BBGGRR.
inline constexpr TColour kQuoteColour = 0x606060;
inline constexpr TColour kLinkColour = 0xFF0000;
inline constexpr TColour kPictureBoxColour = 0xC0C0C0;
inline constexpr TColour kPanelGaugeColour = 0xFF0000;  // blue
// A quotation is indented by 16 points, 22 pixels on the screen.
inline constexpr int kQuoteIndent = 22;

// ---- Decisions that need no widget ----

// Offset of each segment in the message's shown text, where every segment
// is followed by a two-character line break.
std::vector<int> SegmentStarts(const std::vector<TEnrTexte>& texts);

// The display line under y in a box of lines `lineHeight` high, or -1.
int DisplayLineAt(int y, int lineHeight, int lineCount);

// The first segment whose display lines hold line d, or -1.
int SegmentOfLine(const std::vector<TEnrTexte>& texts, int d);

// The first link, in list order, whose characters hold `index`, or -1.
int LinkAtIndex(const std::vector<TEnrLien>& links, int index);

// Display lines of a paragraph of `chars` characters wrapped at lineWidth,
// before it is laid out: exact when it surely fits on one line, else from
// the average character width.
int EstimatedLines(int chars, double lineWidth, double averageWidth, double maxWidth);

}  // namespace qfb
