/*
 * Reads the EXIF orientation with libexif and turns decoded pixels upright. A value that is absent
 * or malformed becomes 1, which leaves the picture as stored. OrientationSwapsSides decides for
 * both OrientedSize and ApplyOrientation whether width and height trade places, so the announced
 * size matches the turned pixels.
 */
#include "image/Orientation.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <libexif/exif-data.h>

#include "image/CameraSettings.h"
#include "image/DecodedImage.h"

namespace qfb {

namespace {

// Drops the reference on every return path; entries found in the data belong to it and are not
// released separately.
struct TExifFree {
  void operator()(ExifData* d) const { exif_data_unref(d); }
};

}  // namespace

int ReadExifOrientation(const void* data, std::size_t size) {
  if (!data || size < 6) return 1;
  std::unique_ptr<ExifData, TExifFree> exif(exif_data_new());
  if (!exif) return 1;
  // Read as written: no field made up, none rewritten.
  for (unsigned option = 1; option <= 0x80; option <<= 1)
    exif_data_unset_option(exif.get(), static_cast<ExifDataOption>(option));
  exif_data_load_data(exif.get(), static_cast<const unsigned char*>(data),
                      static_cast<unsigned int>(std::min<std::size_t>(size, kExifReadBytes)));
  // Orientation belongs to IFD0; a copy elsewhere (the thumbnail's IFD1)
  // speaks of the embedded thumbnail, not of the picture.
  const ExifEntry* e = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  // exif_get_short reads two bytes, so format and size are checked before the call.
  if (!e || !e->data || e->components != 1 || e->format != EXIF_FORMAT_SHORT || e->size < 2)
    return 1;
  const int v = exif_get_short(e->data, exif_data_get_byte_order(exif.get()));
  return v >= 1 && v <= 8 ? v : 1;
}

bool OrientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

TSize OrientedSize(TSize stored, int orientation) {
  return OrientationSwapsSides(orientation) ? TSize{stored.Height, stored.Width} : stored;
}

// Walks the output and fetches each pixel from its source, into a second buffer because most cases
// would overwrite pixels still to be read. Calling it twice turns the picture twice:
// image.Orientation is neither consulted nor changed.
void ApplyOrientation(TDecodedImage& image, int orientation) {
  if (orientation < 2 || orientation > 8 || image.Empty()) return;
  const int w = image.Width, h = image.Height;
  const bool swap = OrientationSwapsSides(orientation);
  const int ow = swap ? h : w, oh = swap ? w : h;
  std::vector<std::uint32_t> out(image.Pixels.size());
  const std::uint32_t* in = image.Pixels.data();
  const auto at = [in, w](int x, int y) {
    return in[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
              static_cast<std::size_t>(x)];
  };
  for (int y = 0; y < oh; ++y) {
    std::uint32_t* row = out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(ow);
    for (int x = 0; x < ow; ++x) {
      int sx = x, sy = y;
      // sx stays below w and sy below h in each case. For a 3 x 2 picture and orientation 6, the
      // output is 2 x 3 and its (0, 0) comes from (0, 1), the bottom-left corner: a clockwise
      // quarter turn.
      switch (orientation) {
        case 2: sx = w - 1 - x; break;
        case 3: sx = w - 1 - x, sy = h - 1 - y; break;
        case 4: sy = h - 1 - y; break;
        case 5: sx = y, sy = x; break;
        case 6: sx = y, sy = h - 1 - x; break;
        case 7: sx = w - 1 - y, sy = h - 1 - x; break;
        default: sx = w - 1 - y, sy = x; break;  // 8
      }
      row[x] = at(sx, sy);
    }
  }
  // Pixels and sides change together, since At computes its index from Width.
  image.Pixels = std::move(out);
  image.Width = ow;
  image.Height = oh;
}

}  // namespace qfb
