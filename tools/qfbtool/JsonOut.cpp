#include "qfbtool/JsonOut.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "text/Win1252.h"

namespace qfbtool {

namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 20;
// Input bytes encoded between two checks for room: at most six bytes out
// for one in ("\u001f").
constexpr std::size_t kChunk = 4096;
constexpr std::size_t kChunkRoom = kChunk * 6 + 8;

struct TByteOut {
  char Bytes[8] = {};
  std::uint8_t Len = 0;
};

// What each Windows-1252 byte becomes inside a JSON string.
std::array<TByteOut, 256> MakeTable() {
  std::array<TByteOut, 256> t{};
  for (int b = 0; b < 256; ++b) {
    TByteOut& e = t[b];
    auto set = [&e](const char* s) {
      e.Len = static_cast<std::uint8_t>(std::strlen(s));
      std::memcpy(e.Bytes, s, e.Len);
    };
    switch (b) {
      case '\b': set("\\b"); continue;
      case '\t': set("\\t"); continue;
      case '\n': set("\\n"); continue;
      case '\f': set("\\f"); continue;
      case '\r': set("\\r"); continue;
      case '"': set("\\\""); continue;
      case '\\': set("\\\\"); continue;
      default: break;
    }
    if (b < 0x20) {
      char s[8];
      std::snprintf(s, sizeof s, "\\u%04x", b);
      set(s);
      continue;
    }
    const std::string utf8 = qfb::ToUtf8(std::string(1, static_cast<char>(b)));
    set(utf8.c_str());
  }
  return t;
}

const std::array<TByteOut, 256>& Table() {
  static const std::array<TByteOut, 256> table = MakeTable();
  return table;
}

// True when one of the eight bytes is not plain ASCII that goes out as it
// is: a control character, a quote, a backslash or a byte of 0x80 and above.
inline bool AnySpecial(std::uint64_t x) {
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t high = 0x8080808080808080ull;
  auto zeroByte = [](std::uint64_t v) { return (v - ones) & ~v & high; };
  // The "below 0x20" test is exact once no byte has its high bit set, and a
  // byte that has it already counts.
  const std::uint64_t m = (x & high) | ((x - ones * 0x20) & ~x & high) |
                          zeroByte(x ^ (ones * '"')) | zeroByte(x ^ (ones * '\\'));
  return m != 0;
}

}  // namespace

JsonOut::JsonOut(Sink sink, bool indent)
    : Sink_(std::move(sink)), Indent_(indent), Buf_(new char[kBufferSize]) {}

void JsonOut::Room(std::size_t n) {
  if (Len_ + n > kBufferSize) Flush();
}

void JsonOut::Flush() {
  if (Len_ > 0 && !Failed_) Failed_ = !Sink_(std::string_view(Buf_.get(), Len_));
  Len_ = 0;
}

void JsonOut::Put(std::string_view s) {
  Room(s.size());
  std::memcpy(Buf_.get() + Len_, s.data(), s.size());
  Len_ += s.size();
}

void JsonOut::NewLine() {
  const std::size_t spaces = 2 * Empty_.size();
  Room(1 + spaces);
  Buf_[Len_++] = '\n';
  std::memset(Buf_.get() + Len_, ' ', spaces);
  Len_ += spaces;
}

void JsonOut::Separate() {
  if (AfterKey_) {
    AfterKey_ = false;
    return;
  }
  if (Empty_.empty()) return;
  if (!Empty_.back()) Put(',');
  Empty_.back() = false;
  if (Indent_) NewLine();
}

void JsonOut::Open(char bracket) {
  Separate();
  Put(bracket);
  Empty_.push_back(true);
}

void JsonOut::Close(char bracket) {
  const bool wasEmpty = Empty_.back();
  Empty_.pop_back();
  if (!wasEmpty && Indent_) NewLine();
  Put(bracket);
}

void JsonOut::BeginObject() { Open('{'); }
void JsonOut::EndObject() { Close('}'); }
void JsonOut::BeginArray() { Open('['); }
void JsonOut::EndArray() { Close(']'); }

void JsonOut::Key(std::string_view name) {
  Separate();
  Put('"');
  Put(name);
  Put(Indent_ ? std::string_view("\": ") : std::string_view("\":"));
  AfterKey_ = true;
}

void JsonOut::Text(std::string_view s) {
  const auto& table = Table();
  Separate();
  Put('"');
  const char* p = s.data();
  std::size_t left = s.size();
  while (left > 0) {
    const std::size_t take = std::min(left, kChunk);
    Room(kChunkRoom);
    char* o = Buf_.get() + Len_;
    std::size_t i = 0;
    while (i < take) {
      if (i + 8 <= take) {
        std::uint64_t x;
        std::memcpy(&x, p + i, 8);
        if (!AnySpecial(x)) {
          std::memcpy(o, &x, 8);
          o += 8;
          i += 8;
          continue;
        }
      }
      const TByteOut& e = table[static_cast<unsigned char>(p[i])];
      std::memcpy(o, e.Bytes, 8);  // the room check left space for a whole entry
      o += e.Len;
      ++i;
    }
    Len_ = static_cast<std::size_t>(o - Buf_.get());
    p += take;
    left -= take;
  }
  Put('"');
}

void JsonOut::Int(std::int64_t value) {
  Separate();
  char s[24];
  const auto r = std::to_chars(s, s + sizeof s, value);
  Put(std::string_view(s, static_cast<std::size_t>(r.ptr - s)));
}

void JsonOut::Bool(bool value) {
  Separate();
  Put(value ? std::string_view("true") : std::string_view("false"));
}

bool JsonOut::Finish() {
  Put('\n');
  Flush();
  return !Failed_;
}

JsonOut::Sink FileSink(std::FILE* file) {
  return [file](std::string_view s) {
    return std::fwrite(s.data(), 1, s.size(), file) == s.size() && std::fflush(file) == 0;
  };
}

JsonOut::Sink StdoutSink() { return FileSink(stdout); }

}  // namespace qfbtool
