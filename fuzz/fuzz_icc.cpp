// Embedded colour profiles of downloaded pictures: any bytes taken as a
// profile through littleCMS without fault, for every layout a JPEG can
// have, and the same bytes embedded in a small picture decode whatever
// they hold: converted, or as stored with a reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "image/ColourTransform.h"
#include "image/JpegCodec.h"

namespace {

using namespace qfb;

void CheckName(const std::string& s) {
  QFB_FUZZ_CHECK(s.size() <= 64);
  for (char c : s) QFB_FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
}

// A 16 x 8 colour JPEG, then the profile as APP2 chunks after its SOI.
std::string Tagged(const std::string& icc) {
  static const std::string plain = [] {
    std::vector<std::uint32_t> px(16 * 8);
    for (std::size_t n = 0; n < px.size(); ++n) px[n] = static_cast<std::uint32_t>(n * 0x10305);
    std::string out;
    EncodeJpegData(16, 8, px.data(), 90, out);
    return out;
  }();
  constexpr std::size_t kChunk = 65519;
  const std::size_t chunks = icc.empty() ? 1 : (icc.size() + kChunk - 1) / kChunk;
  if (chunks > 255) return plain;
  std::string out = plain.substr(0, 2);
  for (std::size_t c = 0; c < chunks; ++c) {
    const std::string part = icc.substr(c * kChunk, kChunk);
    const std::size_t length = 2 + 14 + part.size();
    out += "\xFF\xE2";
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(length & 0xFF);
    out += std::string("ICC_PROFILE\0", 12);
    out += static_cast<char>(c + 1);
    out += static_cast<char>(chunks);
    out += part;
  }
  return out + plain.substr(2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string icc(reinterpret_cast<const char*>(data), size);
  CheckName(IccProfileName(icc));
  static const std::uint8_t row[4 * 8] = {0,   0,   0,   0,   255, 255, 255, 255, 255, 0,  0,
                                          0,   0,   255, 0,   0,   0,   0,   255, 0,   17, 99,
                                          200, 250, 128, 128, 128, 128, 3,   250, 7,   0};
  for (TPixelLayout layout :
       {TPixelLayout::Grey, TPixelLayout::Rgb, TPixelLayout::Cmyk, TPixelLayout::CmykInverted}) {
    std::string why;
    const auto t = TColourTransform::For(icc, layout, &why);
    QFB_FUZZ_CHECK((t == nullptr) != why.empty());
    if (!t) continue;
    CheckName(t->ProfileName());
    std::uint32_t out[8] = {};
    t->Convert(row, out, 8);
    for (std::uint32_t p : out) QFB_FUZZ_CHECK(p >> 24 == 0xFF);
  }
  const std::string jpeg = Tagged(icc);
  TDecodedImage image;
  std::string error;
  QFB_FUZZ_CHECK(DecodeJpegData(jpeg.data(), jpeg.size(), image, &error));
  QFB_FUZZ_CHECK(image.Width == 16 && image.Height == 8);
  QFB_FUZZ_CHECK(image.ProfileName.empty() || image.ProfileProblem.empty());
  CheckName(image.ProfileName);
  for (std::uint32_t p : image.Pixels) QFB_FUZZ_CHECK(p >> 24 == 0xFF);
  return 0;
}
