#pragma once
// The archive's records as bytes: numbers as varints, doubles as their
// eight bytes, texts after their size.
#include <cstdint>
#include <string>
#include <string_view>

namespace qfb {

class TRecordWriter {
 public:
  void V(std::uint64_t v) {
    for (; v >= 0x80; v >>= 7) Bytes += static_cast<char>((v & 0x7F) | 0x80);
    Bytes += static_cast<char>(v);
  }
  void F64(double d) { Bytes.append(reinterpret_cast<const char*>(&d), sizeof d); }
  void Text(std::string_view s) {
    V(s.size());
    Bytes += s;
  }
  std::string Bytes;
};

}  // namespace qfb
