#include "text/Lines.h"

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace qfb {

TLines::TLines(std::string text) : Text_(std::move(text)) {
  if (Index(Text_.data(), Text_.size())) std::replace(Text_.begin(), Text_.end(), '\0', ' ');
}

TLines TLines::OfMapping(void* data, std::size_t size) {
  TLines lines;
  lines.Map_ = std::shared_ptr<void>(data, [size](void* p) { munmap(p, size); });
  lines.MapSize_ = size;
  char* d = static_cast<char*>(data);
  if (!lines.Index(d, size)) return lines;
  // A page with a NUL gets its mapping writable: only the pages written to
  // are copied.
  if (mprotect(d, size, PROT_READ | PROT_WRITE) != 0) {
    lines.Text_.assign(d, size);
    lines.Map_.reset();
    lines.MapSize_ = 0;
    d = lines.Text_.data();
  }
  std::replace(d, d + size, '\0', ' ');
  return lines;
}

namespace {

// The position of the first LF, CR or NUL in [p, end), or end: the one scan
// of the text looks at every byte once, as a line count does.
const char* NextStop(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), nul = _mm_setzero_si128();
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                                     _mm_cmpeq_epi8(v, nul));
    if (const int mask = _mm_movemask_epi8(hit)) return p + __builtin_ctz(mask);
  }
#endif
  while (p < end && *p != '\n' && *p != '\r' && *p != '\0') ++p;
  return p;
}

}  // namespace

bool TLines::Index(const char* data, std::size_t size) {
  if (size >= std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("TLines: text of 4 GiB or more");
  const char* const end = data + size;
  bool nul = false;
  // A guess of the count, so that the index seldom grows while it is built.
  Ends_.reserve(size / 40 + 1);
  const char* start = data;  // of the line
  for (const char* p = data;;) {
    const char* stop = NextStop(p, end);
    if (stop == end) {
      if (start < end) Ends_.push_back(static_cast<std::uint32_t>(size));
      break;
    }
    // A NUL in a page is a stray byte, not its end: what follows it is read.
    if (*stop == '\0') {
      nul = true;
      p = stop + 1;
      continue;
    }
    Ends_.push_back(static_cast<std::uint32_t>(stop - data));
    p = start = stop + (*stop == '\r' && stop + 1 < end && stop[1] == '\n' ? 2 : 1);
  }
  if (Ends_.capacity() > Ends_.size() * 2 + 1024) Ends_.shrink_to_fit();
  return nul;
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
