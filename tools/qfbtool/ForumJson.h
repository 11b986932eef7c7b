#pragma once
// The parse results of a board or a topic as qfbtool prints them, shared by
// the tool and its benchmark.
#include "forum/Records.h"
#include "qfbtool/JsonOut.h"
#include "text/TextTools.h"

namespace qfbtool {

// {"discussions": [...], "authors": [...]}
void WriteBoardJson(JsonOut& out, const qfb::TEnrForum& forum, const qfb::TStringList& authors);
// {"messages": [...], "authors": [...]}, the messages in the order given.
void WriteTopicJson(JsonOut& out, const qfb::TEnrDisc& disc, const qfb::TStringList& authors);

}  // namespace qfbtool
