#include "text/Lines.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace qfb {

TLines::TLines(std::string text) : text_(std::move(text)) { Index(text_.data(), text_.size()); }

TLines TLines::OfMapping(void* data, std::size_t size) {
  TLines lines;
  lines.map_ = std::shared_ptr<void>(data, [size](void* p) { munmap(p, size); });
  lines.mapSize_ = size;
  char* d = static_cast<char*>(data);
  // A page with a NUL gets its mapping writable: only the pages written to
  // are copied.
  if (std::memchr(d, '\0', size) && mprotect(d, size, PROT_READ | PROT_WRITE) != 0) {
    lines.text_.assign(d, size);
    lines.map_.reset();
    lines.mapSize_ = 0;
    d = lines.text_.data();
  }
  lines.Index(d, size);
  return lines;
}

void TLines::Index(char* data, std::size_t size) {
  if (size >= std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("TLines: text of 4 GiB or more");
  // A NUL in a page is a stray byte, not its end: what follows it is read.
  if (std::memchr(data, '\0', size)) std::replace(data, data + size, '\0', ' ');
  const char* const end = data + size;
  // Counted first: the index is the only thing that grows here, and grown
  // by doubling it would hold up to twice its size.
  std::size_t count = 1;
  for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p)
    ++count;
  ends_.reserve(count);
  const char* p = data;
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
    const char* stop = lf ? lf : end;
    // Lone CRs between here and the LF end lines too; a CR right before it
    // is one break with it.
    for (const char* cr = static_cast<const char*>(std::memchr(p, '\r', stop - p)); cr;
         cr = static_cast<const char*>(std::memchr(p, '\r', stop - p))) {
      ends_.push_back(static_cast<std::uint32_t>(cr - data));
      p = cr + 1;
      if (p == lf) {
        p = lf + 1;
        break;
      }
    }
    if (p > stop) continue;  // the CR LF ended the line
    if (!lf) {
      if (p < end) ends_.push_back(static_cast<std::uint32_t>(size));
      break;
    }
    ends_.push_back(static_cast<std::uint32_t>(lf - data));
    p = lf + 1;
  }
}

TStringList TLines::ToList() const {
  TStringList list;
  list.reserve(size());
  for (std::string_view line : *this) list.emplace_back(line);
  return list;
}

TLines LinesOf(const TStringList& list) {
  std::size_t total = 0;
  for (const std::string& s : list) total += s.size() + 1;
  std::string text;
  text.reserve(total);
  for (const std::string& s : list) {
    text += s;
    text += '\n';
  }
  return TLines(std::move(text));
}

}  // namespace qfb
