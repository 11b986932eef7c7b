#include "image/JpegCodec.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include <jpeglib.h>

#include "image/ColourTransform.h"
#include "image/ImageGeometry.h"
#include "image/Orientation.h"

namespace qfb {

namespace {

// libjpeg's error manager, extended with the way back to our code. The
// library's default error_exit would print and call exit().
struct TJpegError {
  jpeg_error_mgr Mgr;  // first: libjpeg sees only this part
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->Message);
  std::longjmp(err->Jump, 1);
}

void OutputMessage(j_common_ptr) {}

void InstallErrorManager(TJpegError& err) {
  jpeg_std_error(&err.Mgr);
  err.Mgr.error_exit = ErrorExit;
  err.Mgr.output_message = OutputMessage;
  err.Message[0] = '\0';
}

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

inline std::uint32_t Rgb32(unsigned r, unsigned g, unsigned b) {
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// a * b / 255 rounded, for a and b in 0..255.
inline unsigned MulDiv255(unsigned a, unsigned b) { return (a * b + 127) / 255; }

void ConvertRow(const JSAMPLE* in, int width, J_COLOR_SPACE space, bool adobeInverted,
                const TColourTransform* transform, std::uint32_t* out) {
  if (transform) {
    transform->Convert(in, out, width);
    return;
  }
  switch (space) {
    case JCS_GRAYSCALE:
      for (int x = 0; x < width; ++x) out[x] = Rgb32(in[x], in[x], in[x]);
      break;
    case JCS_RGB:
      for (int x = 0; x < width; ++x, in += 3) out[x] = Rgb32(in[0], in[1], in[2]);
      break;
    default:  // JCS_CMYK
      for (int x = 0; x < width; ++x, in += 4) {
        // Adobe's writers store CMYK inverted (0 = full ink); others do not.
        unsigned c = in[0], m = in[1], y = in[2], k = in[3];
        if (!adobeInverted) {
          c = 255 - c;
          m = 255 - m;
          y = 255 - y;
          k = 255 - k;
        }
        out[x] = Rgb32(MulDiv255(c, k), MulDiv255(m, k), MulDiv255(y, k));
      }
      break;
  }
}

// Everything a decode touches between setjmp and a possible longjmp: kept by
// the caller, so that the jump neither skips a destructor nor leaves a local
// of the jumping function indeterminate.
struct TDecodeState {
  jpeg_decompress_struct Cinfo{};
  TJpegError Err;
  // First member: libjpeg sees only this part, the monitor the rest.
  struct TProgress {
    jpeg_progress_mgr Mgr{};
    const std::atomic<bool>* Stop = nullptr;
  } Progress;
  TDecodedImage Image;
  std::shared_ptr<const TColourTransform> Transform;
  std::vector<JSAMPLE> Row;
  std::string Error;
  int CoverMaxLH = 0;  // > 0: decode only as large as a thumbnail needs
  TSize FullSize;
};

// The largest of libjpeg's reductions (1/8, 1/4, 1/2) whose output still
// covers the thumbnail of the whole picture, so that shrinking it loses
// nothing; 1 when none does.
unsigned ReductionFor(jpeg_decompress_struct& cinfo, int maxLH) {
  const TSize thumb = ThumbnailSize(static_cast<int>(cinfo.image_width),
                                    static_cast<int>(cinfo.image_height), maxLH);
  for (unsigned denom : {8u, 4u, 2u}) {
    cinfo.scale_num = 1;
    cinfo.scale_denom = denom;
    jpeg_calc_output_dimensions(&cinfo);
    if (static_cast<int>(cinfo.output_width) >= thumb.Width &&
        static_cast<int>(cinfo.output_height) >= thumb.Height)
      return denom;
  }
  return 1;
}

// libjpeg calls it all along the decode, scan after scan and row after row:
// the way to end one that would run too long, or that is no longer wanted.
void MonitorProgress(j_common_ptr cinfo) {
  auto* progress = reinterpret_cast<TDecodeState::TProgress*>(cinfo->progress);
  auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
  const char* why = nullptr;
  if (progress->Stop && progress->Stop->load(std::memory_order_relaxed))
    why = "decoding stopped";
  else if (!cinfo->is_decompressor)
    return;
  else if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans)
    why = "too many scans";
  if (!why) return;
  std::snprintf(err->Message, sizeof err->Message, "%s", why);
  std::longjmp(err->Jump, 1);
}

constexpr int kIccMarker = JPEG_APP0 + 2;
constexpr int kExifMarker = JPEG_APP0 + 1;

bool StartsWith(const jpeg_saved_marker_ptr m, const char* tag, std::size_t n) {
  return m->data_length >= n && std::equal(tag, tag + n, m->data);
}

int OrientationOf(j_decompress_ptr cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next)
    if (m->marker == kExifMarker && StartsWith(m, "Exif\0\0", 6))
      return ReadExifOrientation(m->data, m->data_length);
  return 1;
}

// The transform of the picture's embedded profile, or null: when it has
// none, or when the profile cannot be used (why says so then).
std::shared_ptr<const TColourTransform> TransformOf(j_decompress_ptr cinfo, TPixelLayout layout,
                                                    std::string& why) {
  bool tagged = false;
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m && !tagged; m = m->next)
    tagged = m->marker == kIccMarker && StartsWith(m, "ICC_PROFILE\0", 12);
  if (!tagged) return nullptr;
  JOCTET* data = nullptr;
  unsigned int size = 0;
  if (!jpeg_read_icc_profile(cinfo, &data, &size) || !data) {
    why = "profil de couleurs illisible";
    return nullptr;
  }
  const std::string icc(reinterpret_cast<const char*>(data), size);
  std::free(data);
  return TColourTransform::For(icc, layout, &why);
}

// Bytes of the coefficients libjpeg keeps for the whole picture when the
// stream has more than one scan; 0 for a single-scan stream.
std::uint64_t CoefficientBytes(j_decompress_ptr cinfo) {
  if (!jpeg_has_multiple_scans(cinfo)) return 0;
  std::uint64_t bytes = 0;
  for (int c = 0; c < cinfo->num_components; ++c) {
    const jpeg_component_info& comp = cinfo->comp_info[c];
    // Rows of blocks are allocated by whole MCU rows.
    const std::uint64_t v = static_cast<std::uint64_t>(std::max(comp.v_samp_factor, 1));
    const std::uint64_t rows = (comp.height_in_blocks + v - 1) / v * v;
    bytes += static_cast<std::uint64_t>(comp.width_in_blocks) * rows * sizeof(JBLOCK);
  }
  return bytes;
}

// Either a file or a memory block is the source.
bool DecodeFrom(std::FILE* file, const unsigned char* data, unsigned long size, TDecodeState& st) {
  jpeg_decompress_struct& cinfo = st.Cinfo;
  TJpegError& jerr = st.Err;
  InstallErrorManager(jerr);
  cinfo.err = &jerr.Mgr;
  if (setjmp(jerr.Jump)) {
    st.Error = jerr.Message;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  st.Progress.Mgr.progress_monitor = MonitorProgress;
  cinfo.progress = &st.Progress.Mgr;
  // libjpeg asks for no more than this; what it would need beyond is a
  // temporary file, which this build of it refuses: a fatal error.
  cinfo.mem->max_memory_to_use = static_cast<long>(kMaxJpegWorkingBytes);
  if (file)
    jpeg_stdio_src(&cinfo, file);
  else
    jpeg_mem_src(&cinfo, data, size);
  jpeg_save_markers(&cinfo, kExifMarker, 0xFFFF);
  jpeg_save_markers(&cinfo, kIccMarker, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);

  J_COLOR_SPACE space;
  int components;
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
      space = JCS_GRAYSCALE;
      components = 1;
      break;
    case JCS_RGB:
    case JCS_YCbCr:
      space = JCS_RGB;
      components = 3;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      space = JCS_CMYK;
      components = 4;
      break;
    default:
      st.Error = "unsupported colour space";
      jpeg_destroy_decompress(&cinfo);
      return false;
  }
  // Both factors are below 2^32: the product cannot overflow 64 bits.
  const std::uint64_t pixels = static_cast<std::uint64_t>(cinfo.image_width) *
                               static_cast<std::uint64_t>(cinfo.image_height);
  if (pixels == 0 || pixels > kMaxDecodedPixels) {
    st.Error = "picture too large: " + std::to_string(cinfo.image_width) + " x " +
               std::to_string(cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  if (const std::uint64_t need = CoefficientBytes(&cinfo); need > kMaxJpegWorkingBytes) {
    st.Error =
        std::string(kJpegTooMuchMemory) + " (" + std::to_string(need >> 20) + " Mo de m\xE9moire)";
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.out_color_space = space;
  const int orientation = OrientationOf(&cinfo);
  const bool adobeInverted = cinfo.saw_Adobe_marker;
  const TPixelLayout layout = space == JCS_GRAYSCALE ? TPixelLayout::Grey
                              : space == JCS_RGB     ? TPixelLayout::Rgb
                              : adobeInverted        ? TPixelLayout::CmykInverted
                                                     : TPixelLayout::Cmyk;
  st.Transform = TransformOf(&cinfo, layout, st.Image.ProfileProblem);
  if (st.Transform) st.Image.ProfileName = st.Transform->ProfileName();
  st.Image.Orientation = orientation;
  st.FullSize = OrientedSize(
      {static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height)}, orientation);
  const unsigned denom = st.CoverMaxLH > 0 ? ReductionFor(cinfo, st.CoverMaxLH) : 1;
  cinfo.scale_num = 1;
  cinfo.scale_denom = denom;
  jpeg_calc_output_dimensions(&cinfo);
  const JDIMENSION expectW = cinfo.output_width, expectH = cinfo.output_height;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != components || cinfo.output_width != expectW ||
      cinfo.output_height != expectH || expectW == 0 || expectH == 0) {
    st.Error = "unexpected output format";
    jpeg_destroy_decompress(&cinfo);
    return false;
  }

  const int width = static_cast<int>(cinfo.output_width);
  const int height = static_cast<int>(cinfo.output_height);
  st.Row.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(components));
  st.Image.Width = width;
  st.Image.Height = height;
  st.Image.Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  while (cinfo.output_scanline < cinfo.output_height) {
    MonitorProgress(reinterpret_cast<j_common_ptr>(&cinfo));
    const auto y = static_cast<std::size_t>(cinfo.output_scanline);
    JSAMPROW rows[1] = {st.Row.data()};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) {
      // Our sources never suspend; guard against looping forever anyway.
      st.Error = "decoder stalled";
      jpeg_destroy_decompress(&cinfo);
      return false;
    }
    ConvertRow(st.Row.data(), width, space, adobeInverted, st.Transform.get(),
               st.Image.Pixels.data() + y * static_cast<std::size_t>(width));
  }
  // Every scanline is out: what follows the last scan does not matter, so
  // jpeg_finish_decompress (which would read on to the end) is not called.
  jpeg_destroy_decompress(&cinfo);
  ApplyOrientation(st.Image, orientation);
  return true;
}

bool Finish(bool ok, TDecodeState& st, TDecodedImage& out, std::string* error) {
  if (!ok) {
    SetError(error, st.Error);
    return false;
  }
  out = std::move(st.Image);
  return true;
}

struct TFileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

struct TEncodeState {
  jpeg_compress_struct Cinfo{};
  TJpegError Err;
  std::vector<JSAMPLE> Row;
  unsigned char* Buffer = nullptr;  // malloc'ed by libjpeg's memory destination
  unsigned long Size = 0;
};

bool EncodeTo(int w, int h, const std::uint32_t* rgb32, int quality, TEncodeState& st) {
  jpeg_compress_struct& cinfo = st.Cinfo;
  TJpegError& jerr = st.Err;
  InstallErrorManager(jerr);
  cinfo.err = &jerr.Mgr;
  if (setjmp(jerr.Jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &st.Buffer, &st.Size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
  cinfo.optimize_coding = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  st.Row.resize(static_cast<std::size_t>(w) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::uint32_t* in =
        rgb32 + static_cast<std::size_t>(cinfo.next_scanline) * static_cast<std::size_t>(w);
    for (int x = 0; x < w; ++x) {
      st.Row[3 * x] = static_cast<JSAMPLE>(in[x] >> 16);
      st.Row[3 * x + 1] = static_cast<JSAMPLE>(in[x] >> 8);
      st.Row[3 * x + 2] = static_cast<JSAMPLE>(in[x]);
    }
    JSAMPROW rows[1] = {st.Row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

bool DecodeJpegFile(const std::string& path, TDecodedImage& out, std::string* error,
                    const std::atomic<bool>* stop) {
  std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    SetError(error, "cannot open " + path);
    return false;
  }
  TDecodeState st;
  st.Progress.Stop = stop;
  const bool ok = DecodeFrom(file.get(), nullptr, 0, st);
  return Finish(ok, st, out, error);
}

bool DecodeJpegThumbnail(const std::string& path, int maxLH, TDecodedImage& out, TSize* fullSize,
                         std::string* error, const std::atomic<bool>* stop) {
  std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    SetError(error, "cannot open " + path);
    return false;
  }
  TDecodeState st;
  st.CoverMaxLH = std::max(maxLH, 1);
  st.Progress.Stop = stop;
  const bool ok = DecodeFrom(file.get(), nullptr, 0, st);
  if (ok && fullSize) *fullSize = st.FullSize;
  return Finish(ok, st, out, error);
}

bool DecodeJpegData(const void* data, std::size_t size, TDecodedImage& out, std::string* error,
                    const std::atomic<bool>* stop) {
  if (!data || size == 0 || size > ULONG_MAX) {
    SetError(error, "no JPEG data");
    return false;
  }
  TDecodeState st;
  st.Progress.Stop = stop;
  const bool ok = DecodeFrom(nullptr, static_cast<const unsigned char*>(data),
                             static_cast<unsigned long>(size), st);
  return Finish(ok, st, out, error);
}

bool EncodeJpegData(int w, int h, const std::uint32_t* rgb32, int quality, std::string& out) {
  if (!rgb32 || w < 1 || h < 1 || w > JPEG_MAX_DIMENSION || h > JPEG_MAX_DIMENSION) return false;
  TEncodeState st;
  const bool ok = EncodeTo(w, h, rgb32, quality, st);
  if (ok) out.assign(reinterpret_cast<const char*>(st.Buffer), st.Size);
  std::free(st.Buffer);
  return ok;
}

bool EncodeJpegFile(const std::string& path, int w, int h, const std::uint32_t* rgb32,
                    int quality) {
  std::string bytes;
  if (!EncodeJpegData(w, h, rgb32, quality, bytes)) return false;
  std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  return std::fclose(file.release()) == 0 && written;
}

}  // namespace qfb
