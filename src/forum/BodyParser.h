#pragma once
// Message bodies: text segments, links and pictures of one post, and the
// pictures attached under it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "forum/ForumText.h"
#include "forum/Records.h"
#include "text/Lines.h"

namespace qfb {

enum class TTagKind : std::uint8_t { Picture = 0, Link = 1 };

// An address under the forum's "Smileys/" folder: such pictures vanish.
bool IsSmileyAddress(std::string_view url, std::string_view prefUrl);

// Fills Texts, Links and Images of the message from the HTML after
// "<div class=\"post\">". today pins the relative dates of quotation headers.
void ParseMessageBody(TEnrContDisc& message, std::string_view body, std::string_view prefUrl,
                      const TodayFunc& today = nullptr);

// Splits text at "<br />" and adds one segment per line, links and pictures
// replaced by their visible text.
void AddSegments(TEnrContDisc& message, std::uint8_t kind, const std::string& text,
                 const std::string& prefUrl);
// Adds one segment as it is.
void AddSegment(TEnrContDisc& message, std::uint8_t kind, std::string text);

// Handles the first tag of one kind in line (changed in place). Returns its
// address, "*" when the line still holds such a tag after an empty result,
// "" when there is nothing more to do. readOnly only reads the address.
std::string ReplaceFirstTag(TEnrContDisc& message, std::uint8_t segKind, std::string& line,
                            TTagKind tag, bool readOnly, const std::string& prefUrl);

// Records a link whose visible text starts at offset in the line that will
// be the next segment.
void RecordLink(TEnrContDisc& message, std::uint8_t segKind, std::int32_t offset,
                const std::string& url, std::int32_t length);

// Adds at most one attached picture from lines[index] (label on the next line).
void ReadAttachment(TEnrContDisc& message, const TLines& lines, std::size_t index);

}  // namespace qfb
