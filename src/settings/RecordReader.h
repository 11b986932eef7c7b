/*
 * Decodes a byte string front to back through one shared position, so calls must follow the order
 * in which the fields were written; a failed read does not give back the bytes it consumed.
 */
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qfb {

// Reads what TRecordWriter wrote; bytes cut short or lying about their sizes
// read as nothing more.
class TRecordReader {
 public:
  explicit TRecordReader(std::string_view bytes) : Bytes_(bytes) {}
  bool V(std::uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64 && Pos_ < Bytes_.size(); shift += 7) {
      const auto b = static_cast<unsigned char>(Bytes_[Pos_++]);
      // Seven bits a byte, lowest group first: AC 02 gives 0x2C, then 2 << 7, so 300.
      v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if (b < 0x80) return true;
    }
    return false;
  }
  bool U32(std::uint32_t& v) {
    std::uint64_t w;
    if (!V(w) || w > 0xFFFFFFFFu) return false;
    v = static_cast<std::uint32_t>(w);
    return true;
  }
  bool F64(double& d) {
    if (Bytes_.size() - Pos_ < sizeof d) return false;
    std::memcpy(&d, Bytes_.data() + Pos_, sizeof d);
    Pos_ += sizeof d;
    return true;
  }
  bool Text(std::string_view& s) {
    std::uint64_t n;
    // The size is compared with what is left, not added to Pos_, since a huge n could wrap the
    // sum. The view points into the caller's bytes.
    if (!V(n) || Bytes_.size() - Pos_ < n) return false;
    s = Bytes_.substr(Pos_, n);
    Pos_ += n;
    return true;
  }
  bool Text(std::string& s) {
    std::string_view v;
    if (!Text(v)) return false;
    s.assign(v);
    return true;
  }
  std::size_t Size() const { return Bytes_.size(); }

 private:
  std::string_view Bytes_;
  std::size_t Pos_ = 0;
};

}  // namespace qfb
