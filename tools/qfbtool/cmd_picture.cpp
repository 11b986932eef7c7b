// qfbtool picture: a JPEG decoded as the reader shows it (turned upright,
// its colours converted to sRGB), written as a binary PPM.
#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Command.h"
#include "image/ImageGeometry.h"
#include "image/ImageShrink.h"
#include "image/JpegCodec.h"

namespace qfbtool {

namespace {

using json = nlohmann::ordered_json;

// Decodes one JPEG, at full size or shrunk to fit --max, writes its pixels as a PPM file and then
// describes the result in one line of JSON on standard output. The arguments are all checked
// before the picture file is touched. The picture is written before the JSON, so a failed write of
// the PPM prints no JSON. Failures past the arguments go through Fail, which gives exit code 1.
int Fail(const std::string& utf8Reason) {
  std::fprintf(stderr, "qfbtool picture: %s\n", utf8Reason.c_str());
  return 1;
}

bool WritePpm(const std::string& path, const qfb::TDecodedImage& image) {
  // The pointer closes the file should anything throw on the way; the normal path takes it back
  // with release() so that the result of fclose can be seen.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!f) return false;
  const std::string head =
      "P6\n" + std::to_string(image.Width) + " " + std::to_string(image.Height) + "\n255\n";
  bool ok = std::fwrite(head.data(), 1, head.size(), f.get()) == head.size();
  std::vector<unsigned char> row(static_cast<std::size_t>(image.Width) * 3);
  for (int y = 0; ok && y < image.Height; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      // A pixel is packed with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7:
      // 0x00FF8040 is written as the bytes FF 80 40. The casts drop the higher bits.
      const std::uint32_t p = image.At(x, y);
      row[3 * x] = static_cast<unsigned char>(p >> 16);
      row[3 * x + 1] = static_cast<unsigned char>(p >> 8);
      row[3 * x + 2] = static_cast<unsigned char>(p);
    }
    ok = std::fwrite(row.data(), 1, row.size(), f.get()) == row.size();
  }
  // fclose stands first so that it runs even after a failed write. Its result counts, since
  // buffered bytes may reach the disk only then.
  return std::fclose(f.release()) == 0 && ok;
}

int RunPicture(const Args& args) {
  const Args files = Positionals(args, {"--out", "--max"});
  const std::string out = OptionValue(args, "--out", "");
  const std::string maxText = OptionValue(args, "--max", "");
  if (files.size() != 1) throw UsageError("one picture file expected");
  if (out.empty()) throw UsageError("--out is required");
  for (const std::string& a : args)
    if (a.rfind("--", 0) == 0 && a != "--out" && a != "--max")
      throw UsageError("unknown option " + a);
  // 0 means no limit and picks the full decode below; a given --max is at least 1.
  int maxLH = 0;
  if (!maxText.empty()) {
    std::size_t used = 0;
    try {
      maxLH = std::stoi(maxText, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // stoi stops at the first character it can't use: "200px" leaves used at 3 against a length of
    // 5, and is refused.
    if (used == 0 || used != maxText.size() || maxLH < 1)
      throw UsageError("--max must be a whole number of pixels, at least 1");
  }
  const std::string& path = files[0];
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return Fail(path + " : fichier introuvable");
  // A pipe or a device would be read for ever.
  if (!S_ISREG(st.st_mode)) return Fail(path + " n'est pas un fichier ordinaire");

  qfb::TDecodedImage image;
  std::string why;
  qfb::TSize full;
  const bool ok = maxLH > 0 ? qfb::DecodeJpegThumbnail(path, maxLH, image, &full, &why)
                            : qfb::DecodeJpegFile(path, image, &why);
  if (!ok || image.Empty())
    return Fail(path + " n'est pas une image JPEG lisible (" + Utf8(why) + ")");
  if (maxLH > 0) {
    // The final size is worked out from the full picture's size, which the thumbnail decoder
    // reports in full, and not from the size it happened to decode at.
    const qfb::TSize s = qfb::ThumbnailSize(full.Width, full.Height, maxLH);
    image = qfb::ShrinkImage(image, s.Width, s.Height);
  }
  if (!WritePpm(out, image)) return Fail("impossible d'\u00e9crire " + out);
  json j;
  j["width"] = image.Width;
  j["height"] = image.Height;
  j["profile"] = image.ProfileName;
  j["orientation"] = image.Orientation;
  std::cout << j.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
  if (!image.ProfileProblem.empty())
    std::fprintf(stderr, "qfbtool picture: %s, couleurs non converties\n",
                 Utf8(image.ProfileProblem).c_str());
  // Flushed before the stream is tested, so that a write error held back by buffering shows in the
  // exit code.
  std::cout.flush();
  return std::cout ? 0 : Fail("impossible d'\u00e9crire la sortie");
}

}  // namespace

QFBTOOL_COMMAND(pictureCommand, "picture", "FILE --out OUT.ppm [--max N]", RunPicture);

}  // namespace qfbtool
