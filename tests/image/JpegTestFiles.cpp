/*
 * Makes JPEG streams for the tests with libjpeg directly, in colour layouts chosen by kind, and
 * finds or alters parts of a finished stream. FindSegment walks the header segments by their
 * lengths, and PatchFrameSize uses it to overwrite the announced size without touching the picture
 * data. LastScanDataOffset searches from the end instead, since a progressive file has several
 * scans.
 */
#include "JpegTestFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace qfb::test {

std::string WriteJpeg(TJpegKind kind, int w, int h, const std::vector<std::uint32_t>& rgb,
                      int quality, const std::string& icc, bool fullChroma) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr;
  // The standard handler exits the process on a libjpeg error, so no error is returned to the
  // caller.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  switch (kind) {
    case TJpegKind::Grey:
      cinfo.input_components = 1;
      cinfo.in_color_space = JCS_GRAYSCALE;
      break;
    case TJpegKind::Rgb:
    case TJpegKind::ProgressiveRgb:
      cinfo.input_components = 3;
      cinfo.in_color_space = JCS_RGB;
      break;
    case TJpegKind::AdobeCmyk:
    case TJpegKind::AdobeYcck:
      cinfo.input_components = 4;
      cinfo.in_color_space = JCS_CMYK;
      break;
  }
  // Needs in_color_space, and resets the other parameters, so it stands between the two groups of
  // settings.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (kind == TJpegKind::ProgressiveRgb) jpeg_simple_progression(&cinfo);
  if (kind == TJpegKind::AdobeCmyk) jpeg_set_colorspace(&cinfo, JCS_CMYK);
  if (kind == TJpegKind::AdobeYcck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
  // Comes after jpeg_set_colorspace, which sets the sampling factors anew. Factors of 1 keep
  // colour at full resolution.
  if (fullChroma)
    for (int c = 0; c < cinfo.num_components; ++c)
      cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&cinfo, TRUE);
  // libjpeg takes a profile only after the start of compression and before the first scanline.
  if (!icc.empty())
    jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET*>(icc.data()),
                           static_cast<unsigned>(icc.size()));
  std::vector<JSAMPLE> row(static_cast<std::size_t>(w) * cinfo.input_components);
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::uint32_t* in = rgb.data() + static_cast<std::size_t>(cinfo.next_scanline) * w;
    for (int x = 0; x < w; ++x) {
      const unsigned r = (in[x] >> 16) & 0xFF, g = (in[x] >> 8) & 0xFF, b = in[x] & 0xFF;
      switch (kind) {
        case TJpegKind::Grey: row[x] = static_cast<JSAMPLE>(g); break;
        case TJpegKind::Rgb:
        case TJpegKind::ProgressiveRgb:
          row[3 * x] = static_cast<JSAMPLE>(r);
          row[3 * x + 1] = static_cast<JSAMPLE>(g);
          row[3 * x + 2] = static_cast<JSAMPLE>(b);
          break;
        default: {
          // Naive CMYK with black taken out, then inverted the Adobe way.
          const unsigned k = 255 - std::max({r, g, b});
          // Black has k = 255 and would divide by zero. Otherwise 255 - v - k is the largest
          // channel minus v, so it cannot go below 0. For 0x804000, k is 127, green's ink is 64 *
          // 255 / 128 = 127, and 128 is stored.
          auto ink = [k](unsigned v) { return k == 255 ? 0u : (255 - v - k) * 255 / (255 - k); };
          row[4 * x] = static_cast<JSAMPLE>(255 - ink(r));
          row[4 * x + 1] = static_cast<JSAMPLE>(255 - ink(g));
          row[4 * x + 2] = static_cast<JSAMPLE>(255 - ink(b));
          row[4 * x + 3] = static_cast<JSAMPLE>(255 - k);
          break;
        }
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  // Finishing sets buffer and size to their final values, so the copy must follow it. The buffer
  // comes from malloc and is released with free.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

std::size_t FindSegment(const std::string& jpeg, unsigned char code) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(jpeg.at(i)); };
  std::size_t pos = 2;  // after SOI
  while (pos + 4 <= jpeg.size()) {
    if (byte(pos) != 0xFF) throw std::runtime_error("not at a marker");
    const unsigned char marker = byte(pos + 1);
    // Tested before the stop at 0xDA, so the first scan header can itself be found. The result
    // points at the length field.
    if (marker == code) return pos + 2;
    if (marker == 0xDA) break;  // scan data follows: no more segments to walk
    // The length counts its own two bytes but not the marker: a segment at 2 with length 16 leads
    // to 20.
    pos += 2 + (byte(pos + 2) << 8 | byte(pos + 3));
  }
  return std::string::npos;
}

std::size_t LastScanDataOffset(const std::string& jpeg) {
  // Scan data stuffs every 0xFF with 0x00: 0xFF 0xDA can only be a marker.
  std::size_t sos = jpeg.rfind("\xFF\xDA");
  if (sos == std::string::npos) throw std::runtime_error("no SOS");
  sos += 2;
  // Adding the header's length, which includes the length field, gives the first byte of scan
  // data.
  return sos +
         (static_cast<unsigned char>(jpeg[sos]) << 8 | static_cast<unsigned char>(jpeg[sos + 1]));
}

void PatchFrameSize(std::string& jpeg, unsigned height, unsigned width) {
  const std::size_t sof = FindSegment(jpeg, 0xC0);
  if (sof == std::string::npos) throw std::runtime_error("no SOF0");
  // Length (2), precision (1), height (2), width (2).
  jpeg[sof + 3] = static_cast<char>(height >> 8);
  // High byte first: 7000 is 0x1B58, stored as 0x1B, 0x58. Values must fit 16 bits.
  jpeg[sof + 4] = static_cast<char>(height & 0xFF);
  jpeg[sof + 5] = static_cast<char>(width >> 8);
  jpeg[sof + 6] = static_cast<char>(width & 0xFF);
}

}  // namespace qfb::test
