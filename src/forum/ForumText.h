#pragma once
// What only the forum's pages need of text: their dates and the colour of an
// author's name.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "text/DateTime.h"
#include "text/TextTools.h"

namespace qfb {

// The colour of an author's name (text) or of the block behind it.
TColour AuthorColour(std::string_view name, bool textColour);

// Supplies "today" at midnight; tests pin it, the program uses Today().
using TodayFunc = std::function<TDateTime()>;
// A date line of a board or topic page that ends with endMarker:
// "<strong>Aujourd'hui</strong> &agrave; HH:MM:SS" (or "Hier"), or wordCount
// words "month day, year, HH:MM:SS" with French month names.
// A line that matches with a time that does not read gives the date alone.
std::optional<TDateTime> ParseForumDate(std::string s, std::string_view endMarker, int wordCount,
                                        const TodayFunc& today = nullptr);

}  // namespace qfb
