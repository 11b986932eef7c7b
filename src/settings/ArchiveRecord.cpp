/*
 * Turns messages into the bytes the archive stores, and back. On the way in, Flatten splits a
 * message into UTF-8 text and layout, WriteEntry adds them to a chunk's record, and Deflate packs
 * the record behind its size. On the way out, UnpackChunk inflates the blob and cuts it into
 * entries, and MessageOf rebuilds a message from each through Unflatten. Writing and reading must
 * keep the same order of fields, since nothing in the bytes names them.
 */
#include "settings/ArchiveRecord.h"

#include <cstring>

#include <zlib.h>

#include "settings/RecordReader.h"
#include "text/Win1252.h"

namespace qfb {

namespace {

constexpr std::uint32_t kMaxChunk = 64u << 20;

// Empty when the blob is not one Deflate made (or claims too much).
std::optional<std::string> Inflate(std::string_view blob) {
  std::uint32_t n = 0;
  if (blob.size() < 4) return std::nullopt;
  std::memcpy(&n, blob.data(), 4);
  // The size comes from the blob itself, so it is bounded before memory is taken for it.
  if (n > kMaxChunk) return std::nullopt;
  std::string out(n, '\0');
  uLongf size = n;
  // size goes in as the room and comes back as the length got. With 100 announced, a stream of 90
  // bytes fails the comparison and one of 120 fails for want of room.
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                 reinterpret_cast<const Bytef*>(blob.data() + 4),
                 static_cast<uLong>(blob.size() - 4)) != Z_OK ||
      size != n)
    return std::nullopt;
  return out;
}

// At most as many items as the bytes could hold: a damaged count must not
// reserve gigabytes.
bool Count(TRecordReader& r, std::uint32_t& n) { return r.U32(n) && n <= r.Size(); }

bool ReadChunk(std::string_view raw, std::vector<TChunkEntry>& out) {
  TRecordReader r(raw);
  std::uint32_t n;
  if (!Count(r, n)) return false;
  out.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    TChunkEntry e;
    std::uint64_t id;
    // On a failure the entries already read stay in out, so the caller must heed the result.
    if (!r.V(id) || !r.Text(e.Title) || !r.Text(e.Author) || !r.F64(e.Date) || !r.Text(e.Body) ||
        !r.Text(e.Layout))
      return false;
    e.Id = static_cast<std::int64_t>(id);
    out.push_back(e);
  }
  return true;
}

}  // namespace

std::string Deflate(const std::string& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(4 + size, '\0');
  const auto n = static_cast<std::uint32_t>(raw.size());
  std::memcpy(out.data(), &n, 4);
  if (compress2(reinterpret_cast<Bytef*>(out.data() + 4), &size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    return {};
  // compressBound gave room for the worst case: 1000 bytes deflated to 300 leave 304, the size
  // first.
  out.resize(4 + size);
  return out;
}

void WriteEntry(TRecordWriter& w, std::int64_t id, const std::string& title,
                const std::string& author, double date, const std::string& body,
                const std::string& layout) {
  w.V(static_cast<std::uint64_t>(id));
  w.Text(title);
  w.Text(author);
  w.F64(date);
  w.Text(body);
  w.Text(layout);
}

// reserve gigabytes.

// The messages of a chunk as stored, pointing into raw; false when it is
// missing or damaged.
bool UnpackChunk(std::optional<std::string_view> blob, std::string& raw,
                 std::vector<TChunkEntry>& out) {
  std::optional<std::string> inflated;
  if (blob) inflated = Inflate(*blob);
  if (!inflated) return false;
  // raw is filled before the entries are cut, as they point into it; the caller must keep it
  // unchanged as long as it uses them.
  raw = std::move(*inflated);
  return ReadChunk(raw, out);
}

// The lines joined by "\n" in UTF-8, and the rest: colours, each line's
// kind and size, links, pictures.
void Flatten(const TEnrContDisc& m, std::string& body, std::string& layout) {
  TRecordWriter w;
  w.V(m.TextColour);
  w.V(m.BackColour);
  // Cast to 32 bits first, so that -1 is written as 4294967295, which Unflatten can read back into
  // 32 bits and turn into -1 again.
  w.V(static_cast<std::uint32_t>(m.LinkKinds));
  w.V(m.Texts.size());
  for (std::size_t i = 0; i < m.Texts.size(); ++i) {
    const std::string line = ToUtf8(m.Texts[i].Text);
    if (i > 0) body += '\n';
    body += line;
    w.V(m.Texts[i].Kind);
    // Counted in UTF-8 bytes, because Unflatten cuts the UTF-8 body by these sizes.
    w.V(line.size());
  }
  w.V(m.Links.size());
  for (const TEnrLien& l : m.Links) {
    w.V(static_cast<std::uint32_t>(l.Start));
    w.V(static_cast<std::uint32_t>(l.Length));
    w.Text(l.Url);
  }
  w.V(m.Images.size());
  for (const TEnrImage& im : m.Images) {
    w.V(im.Kind);
    w.Text(im.Url);
    w.Text(im.Label);
  }
  layout = std::move(w.Bytes);
}

bool Unflatten(std::string_view body, std::string_view layout, TEnrContDisc& m) {
  TRecordReader r(layout);
  std::uint32_t v, n;
  if (!r.U32(v)) return false;
  m.TextColour = v;
  if (!r.U32(v)) return false;
  m.BackColour = v;
  if (!r.U32(v)) return false;
  m.LinkKinds = static_cast<std::int32_t>(v);
  if (!Count(r, n)) return false;
  std::size_t pos = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t kind, size;
    if (!r.U32(kind) || !r.U32(size)) return false;
    if (i > 0) ++pos;  // the "\n" between lines
    // The first test keeps the unsigned subtraction from wrapping. With sizes 5 and 3 the second
    // line starts at 6 and needs a body of 9; a body of 5 leaves pos past its end.
    if (pos > body.size() || body.size() - pos < size) return false;
    TEnrTexte t;
    t.Kind = static_cast<std::uint8_t>(kind);
    t.Text = FromUtf8(body.substr(pos, size));
    pos += size;
    m.Texts.push_back(std::move(t));
  }
  if (!Count(r, n)) return false;
  for (std::uint32_t i = 0; i < n; ++i) {
    TEnrLien l;
    std::uint32_t start, length;
    if (!r.U32(start) || !r.U32(length) || !r.Text(l.Url)) return false;
    l.Start = static_cast<std::int32_t>(start);
    l.Length = static_cast<std::int32_t>(length);
    m.Links.push_back(std::move(l));
  }
  if (!Count(r, n)) return false;
  for (std::uint32_t i = 0; i < n; ++i) {
    TEnrImage im;
    std::uint32_t kind;
    if (!r.U32(kind) || !r.Text(im.Url) || !r.Text(im.Label)) return false;
    im.Kind = static_cast<std::uint8_t>(kind);
    m.Images.push_back(std::move(im));
  }
  return true;
}

std::unique_ptr<TEnrContDisc> MessageOf(const TChunkEntry& e) {
  auto m = std::make_unique<TEnrContDisc>();
  m->Title = FromUtf8(e.Title);
  m->Author = FromUtf8(e.Author);
  m->PostDate = e.Date;
  if (!Unflatten(e.Body, e.Layout, *m)) {
    // Unflatten may have filled part of the message before failing; these lists are emptied, while
    // colours already read stay.
    m->Texts.clear();
    m->Links.clear();
    m->Images.clear();
    TEnrTexte t;
    t.Text = FromUtf8(e.Body);
    m->Texts.push_back(std::move(t));
  }
  return m;
}

}  // namespace qfb
