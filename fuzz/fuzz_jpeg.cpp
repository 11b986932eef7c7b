// Downloaded pictures: any bytes decode without fault, from memory and from
// a file as the reader reads them, to the same picture; a failure leaves the
// target alone; a decoded picture gets a thumbnail that fits its cell and a
// viewer that fits the screen.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "FuzzCheck.h"
#include "image/ImageGeometry.h"
#include "image/JpegCodec.h"

namespace {

using namespace qfb;
using fuzz::ScratchPath;
using fuzz::WriteScratch;

TDecodedImage Sentinel() {
  TDecodedImage s;
  s.Width = 1;
  s.Height = 1;
  s.Pixels = {0x12345678u};
  return s;
}

bool IsSentinel(const TDecodedImage& d) {
  return d.Width == 1 && d.Height == 1 && d.Pixels.size() == 1 && d.Pixels[0] == 0x12345678u;
}

void CheckPicture(const TDecodedImage& d) {
  QFB_FUZZ_CHECK(d.Width > 0 && d.Height > 0);
  const std::uint64_t pixels =
      std::uint64_t{static_cast<std::uint32_t>(d.Width)} * static_cast<std::uint32_t>(d.Height);
  QFB_FUZZ_CHECK(pixels <= kMaxDecodedPixels);
  QFB_FUZZ_CHECK(d.Pixels.size() == pixels);
  for (std::uint32_t p : d.Pixels) QFB_FUZZ_CHECK((p >> 24) == 0xFF);

  // The sizes the Options dialog accepts, and the picture box of a message.
  for (int m : {60, 150, 360}) {
    const TSize s = ThumbnailSize(d.Width, d.Height, m);
    QFB_FUZZ_CHECK(s.Width >= 0 && s.Height >= 0 && s.Width <= m && s.Height <= m);
    if (d.Width <= m && d.Height <= m)
      QFB_FUZZ_CHECK(s.Width == d.Width && s.Height == d.Height);
    else
      QFB_FUZZ_CHECK(std::max(s.Width, s.Height) == m);
    const int cell = ImageCellSize(m);
    for (int k : {0, 7}) {
      const TPoint at = PlaceInCell(s.Width, s.Height, k, 800, m);
      const int across = 800 / cell;
      const int left = (k % across) * cell, top = (k / across) * cell;
      QFB_FUZZ_CHECK(at.X >= left && at.X + s.Width <= left + cell);
      QFB_FUZZ_CHECK(at.Y >= top && at.Y + s.Height <= top + cell);
    }
  }
  for (bool full : {false, true}) {
    const TViewerLayout v = ViewerLayout(d.Width, d.Height, 1920, 1080, 28, 400, full);
    QFB_FUZZ_CHECK(v.Window.Width >= 400 && v.Window.Width <= 1920);
    QFB_FUZZ_CHECK(v.Window.Height > 28 && v.Window.Height <= 1080);
    QFB_FUZZ_CHECK(v.Shown.Width > 0 && v.Shown.Height > 0);
    if (!full) QFB_FUZZ_CHECK(v.Shown.Width <= 1920 && v.Shown.Height <= 1080 - 28);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TDecodedImage fromMemory = Sentinel();
  std::string memoryError;
  const bool memoryOk = DecodeJpegData(data, size, fromMemory, &memoryError);
  if (memoryOk) {
    CheckPicture(fromMemory);
  } else {
    QFB_FUZZ_CHECK(IsSentinel(fromMemory));
    QFB_FUZZ_CHECK(!memoryError.empty());
  }

  // The reader decodes the cached file: the other source of libjpeg.
  if (!WriteScratch(data, size)) return 0;
  TDecodedImage fromFile = Sentinel();
  std::string fileError;
  const bool fileOk = DecodeJpegFile(ScratchPath(), fromFile, &fileError);
  // An empty file is refused by the memory source before libjpeg sees it.
  if (size > 0) QFB_FUZZ_CHECK(fileOk == memoryOk);
  if (fileOk) {
    QFB_FUZZ_CHECK(memoryOk);
    QFB_FUZZ_CHECK(fromFile.Width == fromMemory.Width && fromFile.Height == fromMemory.Height);
    QFB_FUZZ_CHECK(fromFile.Pixels == fromMemory.Pixels);
  } else {
    QFB_FUZZ_CHECK(IsSentinel(fromFile));
    QFB_FUZZ_CHECK(!fileError.empty());
  }
  return 0;
}
