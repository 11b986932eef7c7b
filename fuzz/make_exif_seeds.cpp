// Writes the EXIF seeds of fuzz_exif: a small JPEG with the blocks of the
// demo forum's cameras, both byte orders, and the block alone.
// usage: make_exif_seeds FOLDER
#include <cstdio>
#include <string>
#include <vector>

#include "demo-forum/DemoExif.h"
#include "image/JpegCodec.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_exif_seeds FOLDER\n");
    return 2;
  }
  std::vector<std::uint32_t> px(16 * 16, 0x406080);
  std::string jpeg;
  if (!qfb::EncodeJpegData(16, 16, px.data(), 50, jpeg)) return 1;
  int written = 0;
  for (std::uint64_t hash = 1; written < 6; ++hash) {
    const std::string block = qfb::demo::DemoExifBlock(hash * 2654435761u);
    if (block.empty()) continue;
    const std::string file = written % 3 == 2 ? block : qfb::demo::WithExif(jpeg, block);
    const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(written++);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0)
      return 1;
  }
  return 0;
}
