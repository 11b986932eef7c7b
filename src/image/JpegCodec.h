#pragma once
// JPEG pictures of the messages and of the viewer, decoded with libjpeg.
//
// Decoding never ends the process and never prints: libjpeg's fatal errors
// come back here as a false result, its warnings are ignored. What counts:
// - a stream without a valid header, with a fatal error, or in a colour
//   space other than grey, YCbCr/RGB or CMYK/YCCK fails;
// - a header announcing more than kMaxDecodedPixels pixels fails before
//   any pixel buffer is allocated: a few bytes from the network must not
//   make us ask for gigabytes;
// - a stream that ends early or holds corrupt scan data but still yields
//   every scanline succeeds: libjpeg fills what is missing with grey, as a
//   browser shows a partly downloaded picture. (A progressive stream cut
//   inside the tables of a later scan is a fatal error, and fails.)
// - a progressive stream of more than kMaxJpegScans scans fails: each scan
//   walks the whole picture again, and a small file of thousands of them
//   would hold a core for minutes;
// - a progressive (or multi-scan) stream whose coefficients would need more
//   than kMaxJpegWorkingBytes fails before they are allocated: libjpeg keeps
//   the whole picture's coefficients for such a stream, far more than its
//   pixels, and a small file can announce a huge one;
// - a decode given a stop flag ends soon after the flag is set, and fails.
// What is decoded is the picture as its author made it: turned as its EXIF
// orientation says, and its colours converted through its ICC profile (see
// ColourTransform.h). A profile that cannot be used leaves the colours as
// stored and says why in ProfileProblem.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/DecodedImage.h"
#include "image/ImageGeometry.h"

namespace qfb {

// Largest width x height accepted from a header.
inline constexpr std::uint64_t kMaxDecodedPixels = 50'000'000;
// Most scans accepted in one stream; a real progressive JPEG has about ten.
inline constexpr int kMaxJpegScans = 300;
// Most working memory libjpeg may take for one decode: a progressive
// picture of about 18 million pixels (4:2:0) fits.
inline constexpr std::uint64_t kMaxJpegWorkingBytes = 64ull * 1024 * 1024;
// How the error of such a refusal starts (Windows-1252), its size following.
inline constexpr const char* kJpegTooMuchMemory =
    "image trop gourmande \xE0 d\xE9"
    "coder";

// Decode a JPEG file or a JPEG held in memory. On success `out` is replaced
// by the picture; on failure `out` is left as it was and, when given,
// `error` receives libjpeg's message or ours.
// stop, when given, is watched all along the decode.
bool DecodeJpegFile(const std::string& path, TDecodedImage& out, std::string* error = nullptr,
                    const std::atomic<bool>* stop = nullptr);
// For a thumbnail whose larger side is at most maxLH: the picture decoded
// at the smallest of libjpeg's reduced scales (1/2, 1/4, 1/8) that still
// covers ThumbnailSize(width, height, maxLH), so a huge picture costs little
// time and memory. The caller shrinks it the rest of the way.
// fullSize, when given, receives the picture's own size, turned.
bool DecodeJpegThumbnail(const std::string& path, int maxLH, TDecodedImage& out,
                         TSize* fullSize = nullptr, std::string* error = nullptr,
                         const std::atomic<bool>* stop = nullptr);
bool DecodeJpegData(const void* data, std::size_t size, TDecodedImage& out,
                    std::string* error = nullptr, const std::atomic<bool>* stop = nullptr);

// Encode w x h pixels of 0xXXRRGGBB (the top byte is ignored) as a baseline
// colour JPEG of the given quality (1 to 100, brought into that range).
// False for a size outside 1..65500 on either side, or a failed write.
bool EncodeJpegData(int w, int h, const std::uint32_t* rgb32, int quality, std::string& out);
bool EncodeJpegFile(const std::string& path, int w, int h, const std::uint32_t* rgb32, int quality);

}  // namespace qfb
