#pragma once
// Colours of pictures that carry an ICC profile, converted with littleCMS
// to the screen's profile (sRGB unless the desktop publishes its own), with
// the relative colorimetric intent. Untagged pictures are taken as sRGB and
// left as they are.
//
// A transform is built once per profile and kept: pictures of the same
// camera or the same editor share one. A profile that cannot be trusted
// (cut, too large, of the wrong kind for the picture, refused by littleCMS)
// gives no transform and a reason; the picture is then shown unconverted.
// Everything here may be called from any thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qfb {

// Largest embedded profile looked at. Real ones, even a printer's with
// large tables, stay well under it.
inline constexpr std::size_t kMaxIccProfileBytes = 4 * 1024 * 1024;

// How the decoder hands a row of pixels over.
enum class TPixelLayout {
  Grey,          // one byte a pixel
  Rgb,           // three bytes: R, G, B
  Cmyk,          // four bytes of ink, 0 = none
  CmykInverted,  // four bytes, 255 = no ink: what Adobe's writers store
};

class TColourTransform {
 public:
  ~TColourTransform();
  TColourTransform(const TColourTransform&) = delete;
  TColourTransform& operator=(const TColourTransform&) = delete;

  // width pixels of the transform's layout into 0xFFRRGGBB.
  void Convert(const std::uint8_t* in, std::uint32_t* out, int width) const;
  // The profile's own description, printable ASCII; may be empty.
  const std::string& ProfileName() const { return Name_; }

  // The transform from profile icc (its bytes) in layout to the screen, or
  // null with why (French, Windows-1252) set when the profile cannot be used.
  static std::shared_ptr<const TColourTransform> For(const std::string& icc, TPixelLayout layout,
                                                     std::string* why = nullptr);

  // The screen's profile, as the desktop publishes it; empty for sRGB. One
  // that is not an RGB display profile littleCMS can read counts as sRGB.
  // Transforms built for the previous screen are dropped.
  static void SetScreenProfile(const std::string& icc);
  // Whether pictures go to a profile of the screen's own rather than sRGB.
  static bool ScreenProfileInUse();

 private:
  TColourTransform(void* transform, TPixelLayout layout, std::string name);

  void* Transform_;  // cmsHTRANSFORM
  TPixelLayout Layout_;
  std::string Name_;
};

// The description littleCMS reads in a profile, printable ASCII cut to a
// sensible length; empty when it has none or is unreadable.
std::string IccProfileName(const std::string& icc);

}  // namespace qfb
