// Writes the generated seeds of fuzz/corpus/jpeg: small pictures in every
// form the decoder takes, and a few cut short or patched, so that fuzzing
// starts from each branch of libjpeg we meet. Run by hand:
//   cmake --build build --target make_jpeg_seeds
//   build/bin/make_jpeg_seeds fuzz/corpus/jpeg
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "JpegTestFiles.h"

namespace {

using qfb::test::TJpegKind;

std::vector<std::uint32_t> Pattern(int w, int h) {
  std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[static_cast<std::size_t>(y) * w + x] = (static_cast<std::uint32_t>(x * 255 / w) << 16) |
                                                (static_cast<std::uint32_t>(y * 255 / h) << 8) |
                                                ((x / 4 + y / 4) % 2 ? 0xC0u : 0x20u);
  return px;
}

bool Save(const std::string& folder, const std::string& name, const std::string& bytes) {
  const std::string path = folder + "/seed-" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_jpeg_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  struct Seed {
    const char* name;
    TJpegKind kind;
    int w, h;
  };
  // Odd sizes leave partial blocks at the right and bottom edges.
  const Seed seeds[] = {
      {"grey.jpg", TJpegKind::Grey, 8, 8},
      {"rgb.jpg", TJpegKind::Rgb, 17, 9},
      {"progressive.jpg", TJpegKind::ProgressiveRgb, 16, 16},
      {"cmyk.jpg", TJpegKind::AdobeCmyk, 9, 17},
      {"ycck.jpg", TJpegKind::AdobeYcck, 8, 8},
      {"wide.jpg", TJpegKind::Rgb, 300, 2},
  };
  bool ok = true;
  for (const auto& s : seeds) {
    const std::string bytes = qfb::test::WriteJpeg(s.kind, s.w, s.h, Pattern(s.w, s.h), 75);
    ok = Save(folder, s.name, bytes) && ok;
  }
  // Cut inside the scan data: decoded with grey where data is missing.
  const std::string rgb = qfb::test::WriteJpeg(TJpegKind::Rgb, 32, 32, Pattern(32, 32), 75);
  const std::size_t scan = qfb::test::LastScanDataOffset(rgb);
  ok = Save(folder, "cut-scan.jpg", rgb.substr(0, scan + (rgb.size() - scan) / 2)) && ok;
  // Cut between the scans of a progressive stream.
  const std::string prog =
      qfb::test::WriteJpeg(TJpegKind::ProgressiveRgb, 32, 32, Pattern(32, 32), 75);
  ok = Save(folder, "cut-progressive.jpg", prog.substr(0, prog.size() * 2 / 3)) && ok;
  // A header that claims more pixels than the stream holds.
  std::string big = qfb::test::WriteJpeg(TJpegKind::Grey, 8, 8, Pattern(8, 8), 75);
  qfb::test::PatchFrameSize(big, 40, 640);
  ok = Save(folder, "patched-size.jpg", big) && ok;
  if (!ok) std::fprintf(stderr, "make_jpeg_seeds: cannot write into %s\n", folder.c_str());
  return ok ? 0 : 1;
}
