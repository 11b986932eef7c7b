#pragma once
// How the archive keeps a message's text: a few dozen messages of a
// discussion deflated together in one chunk; each message's text as its
// lines joined, and its layout (colours, kinds of line, links, pictures)
// apart, so that the index reads only the text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forum/Records.h"
#include "settings/RecordWriter.h"

namespace qfb {

// One message of a chunk, its strings pointing into the chunk's bytes.
struct TChunkEntry {
  std::int64_t Id = 0;
  std::string_view Title, Author, Body, Layout;  // UTF-8, but the layout
  double Date = 0;
};

// A chunk is its size then its deflated bytes; empty when deflate failed.
std::string Deflate(const std::string& raw);
void WriteEntry(TRecordWriter& w, std::int64_t id, const std::string& title,
                const std::string& author, double date, const std::string& body,
                const std::string& layout);
// The messages of a chunk as stored, pointing into raw; false when it is
// missing or damaged.
bool UnpackChunk(std::optional<std::string_view> blob, std::string& raw,
                 std::vector<TChunkEntry>& out);
// The lines joined by "\n" in UTF-8, and the rest.
void Flatten(const TEnrContDisc& m, std::string& body, std::string& layout);
bool Unflatten(std::string_view body, std::string_view layout, TEnrContDisc& m);
// A message as the panel shows it again; one whose layout cannot be read
// is still shown, as one line.
std::unique_ptr<TEnrContDisc> MessageOf(const TChunkEntry& e);

}  // namespace qfb
