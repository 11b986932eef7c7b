/*
 * Checks that decoded JPEG pictures are converted from their embedded colour profile to the
 * screen's colours. The tests make profiles with littleCMS, write a picture of flat patches with
 * and without them, and compare the decoded patch centres with what littleCMS computes for the
 * same values. Broken or unsuitable profiles must leave the pixels as they are and be reported in
 * the decoded image. The screen profile is state shared by all decoding, so the test that sets it
 * also clears it again.
 */
#include "image/ColourTransform.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstdlib>
#include <functional>

#include "JpegTestFiles.h"
#include "image/JpegCodec.h"

namespace qfb {
namespace {

using test::TJpegKind;

// ---- Profiles made with littleCMS ----

std::string Save(cmsHPROFILE p) {
  // The first call, without a buffer, only asks for the size; the second fills the buffer. The
  // profile is closed here, so the caller hands it over and may not use the handle afterwards.
  cmsUInt32Number size = 0;
  EXPECT_TRUE(cmsSaveProfileToMem(p, nullptr, &size));
  std::string bytes(size, '\0');
  EXPECT_TRUE(cmsSaveProfileToMem(p, bytes.data(), &size));
  cmsCloseProfile(p);
  return bytes;
}

// Builds an RGB profile from a white point, three primaries and one gamma. The name goes into the
// description tag, which is where the decoder's profile name is expected to come from.
std::string RgbProfile(const char* name, cmsCIExyY white, cmsCIExyYTRIPLE primaries, double gamma) {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  // One curve serves all three channels. The profile keeps its own copy, so the curve can be freed
  // as soon as the profile exists.
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(mlu, "en", "US", name);
  cmsWriteTag(p, cmsSigProfileDescriptionTag, mlu);
  cmsMLUfree(mlu);
  return Save(p);
}

// White points as x and y chromaticities with a luminance of 1.
const cmsCIExyY kD65 = {0.3127, 0.3290, 1.0};
const cmsCIExyY kD50 = {0.3457, 0.3585, 1.0};

// The gamma is 563 / 256, about 2.199, a value that the profile format's fixed-point numbers can
// hold exactly.
std::string AdobeRgb() {
  return RgbProfile("Adobe RGB (1998)", kD65, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}},
                    563.0 / 256);
}
std::string ProPhotoRgb() {
  return RgbProfile("ProPhoto RGB", kD50,
                    {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}}, 1.8);
}
std::string WideGamutRgb() {
  return RgbProfile("Wide Gamut RGB", kD50,
                    {{0.7347, 0.2653, 1}, {0.1152, 0.8264, 1}, {0.1566, 0.0177, 1}}, 2.2);
}

// An output profile for printing: CMYK to Lab through a table sampled from
// a simple ink model (each ink takes away its complementary colour).
int CmykSampler(const cmsUInt16Number in[], cmsUInt16Number out[], void* toLab) {
  // Ink values run from 0 to 65535, and this gives the share of light an ink lets through: 1
  // without ink, 0 with full ink. Full cyan therefore takes all the red away.
  const auto clear = [&](int i) { return 1.0 - in[i] / 65535.0; };
  const double k = clear(3);
  // Green gets a slightly different black factor: at k = 0.5 it is 0.45 + 0.025 = 0.475 instead of
  // 0.5. Greys take on a tint, so the result differs from the plain ink model. Without black ink
  // the factor is 1.
  cmsUInt16Number rgb[3] = {
      static_cast<cmsUInt16Number>(65535 * clear(0) * k),
      static_cast<cmsUInt16Number>(65535 * clear(1) * (0.9 * k + 0.1 * k * k)),
      static_cast<cmsUInt16Number>(65535 * clear(2) * k)};
  cmsDoTransform(static_cast<cmsHTRANSFORM>(toLab), rgb, out, 1);
  // Tells littleCMS to go on with the next grid point; a zero would stop the sampling.
  return TRUE;
}

std::string CmykProfile() {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  // Turns the sampler's RGB values into Lab. It is passed through to the sampler, so it has to
  // live until the table is filled.
  cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_16,
                                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
  cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(p, 2.1);
  // The header has to describe what the table does: four ink channels in, three Lab channels out.
  cmsSetDeviceClass(p, cmsSigOutputClass);
  cmsSetColorSpace(p, cmsSigCmykData);
  cmsSetPCS(p, cmsSigLabData);
  cmsPipeline* pipe = cmsPipelineAlloc(nullptr, 4, 3);
  // Nine grid points for each of four inks make 9 * 9 * 9 * 9 = 6561 table entries, and the
  // sampler is called for each one.
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
  cmsStageSampleCLut16bit(clut, CmykSampler, toLab, 0);
  cmsPipelineInsertStage(pipe, cmsAT_BEGIN, clut);
  // Only the direction from ink to Lab is written, which is all that a source profile needs.
  cmsWriteTag(p, cmsSigAToB0Tag, pipe);
  cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(mlu, "en", "US", "Test CMYK");
  cmsWriteTag(p, cmsSigProfileDescriptionTag, mlu);
  cmsMLUfree(mlu);
  // The tag holds its own copy of the pipeline, so the original is freed here, together with the
  // helpers that were only needed for sampling.
  cmsPipelineFree(pipe);
  cmsDeleteTransform(toLab);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
  return Save(p);
}

std::string GreyProfile() {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
  cmsHPROFILE p = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  cmsFreeToneCurve(curve);
  return Save(p);
}

// ---- Pictures of flat patches ----

// 64 x 32: eight 16 x 16 patches, saturated and pale, aligned with the
// encoder's blocks.
constexpr int kW = 64, kH = 32;
// The strong colours lie at the edge of sRGB and move clearly when a wider space is assumed; the
// pale and grey ones check that the conversion holds in the middle of the range.
const std::uint32_t kPatches[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF,
                                   0x202020, 0xE0A040, 0x40C0A0, 0x8080FF};

// Pixel (20, 18) lies in row 1, column 1, so it gets patch 1 * 4 + 1 = 5.
std::vector<std::uint32_t> Patches() {
  std::vector<std::uint32_t> px(kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) px[y * kW + x] = kPatches[(y / 16) * 4 + x / 16];
  return px;
}

// Sampling happens 8 pixels in from the patch's edges, where neighbouring colours have the least
// influence. Patch 5 is read at (24, 24).
std::uint32_t PatchCentre(const TDecodedImage& img, int b) {
  return img.At((b % 4) * 16 + 8, (b / 4) * 16 + 8);
}

// The largest difference in any one channel: 0xFF0000 and 0xFA0203 are 5 apart. The top byte is
// left out, because the patch constants have it at 0 while the littleCMS results have it at 255.
int Distance(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int shift : {0, 8, 16})
    d = std::max(
        d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return d;
}

TDecodedImage Decode(const std::string& jpeg) {
  TDecodedImage img;
  std::string error;
  EXPECT_TRUE(DecodeJpegData(jpeg.data(), jpeg.size(), img, &error)) << error;
  return img;
}

// What littleCMS itself makes of n bytes of one pixel in format through
// profile, to sRGB.
std::uint32_t LcmsToSrgb(const std::string& icc, cmsUInt32Number format, const std::uint8_t* px) {
  // This is the reference for the decoder: the same rendering intent for all comparisons, and one
  // pixel at a time. The pixel must have the layout that the format names, such as three bytes for
  // RGB or four for CMYK.
  cmsHPROFILE in = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
  cmsHPROFILE out = cmsCreate_sRGBProfile();
  cmsHTRANSFORM t =
      cmsCreateTransform(in, format, out, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  EXPECT_NE(t, nullptr);
  std::uint8_t rgb[3] = {};
  // Without a transform the result stays black, and the failed check above tells why the
  // comparison goes wrong.
  if (t) cmsDoTransform(t, px, rgb, 1);
  cmsDeleteTransform(t);
  cmsCloseProfile(out);
  cmsCloseProfile(in);
  return 0xFF000000u | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
}

TEST(ColourProfile, TaggedRgbPicturesAreShownAsLittleCmsConvertsThem) {
  struct Case {
    const char* Name;
    std::function<std::string()> Profile;
    int MinShift;  // how far the most saturated patch moves at least
  };
  const Case cases[] = {{"Adobe RGB (1998)", AdobeRgb, 20},
                        {"ProPhoto RGB", ProPhotoRgb, 40},
                        {"Wide Gamut RGB", WideGamutRgb, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string icc = c.Profile();
    // Baseline and progressive files are both tried, as the profile must be applied however the
    // picture is coded.
    for (TJpegKind kind : {TJpegKind::Rgb, TJpegKind::ProgressiveRgb}) {
      // The two files differ only in the profile. The wanted colour is computed from the decoded
      // untagged picture and not from the original patch, so the losses of JPEG coding are the
      // same on both sides and a tolerance of 2 is enough.
      const TDecodedImage stored = Decode(test::WriteJpeg(kind, kW, kH, Patches(), 100, {}, true));
      const TDecodedImage shown = Decode(test::WriteJpeg(kind, kW, kH, Patches(), 100, icc, true));
      EXPECT_EQ(shown.ProfileName, c.Name);
      EXPECT_EQ(shown.ProfileProblem, "");
      EXPECT_EQ(stored.ProfileName, "");
      int largest = 0;
      for (int b = 0; b < 8; ++b) {
        const std::uint32_t raw = PatchCentre(stored, b);
        const std::uint8_t px[3] = {static_cast<std::uint8_t>(raw >> 16),
                                    static_cast<std::uint8_t>(raw >> 8),
                                    static_cast<std::uint8_t>(raw)};
        const std::uint32_t want = LcmsToSrgb(icc, TYPE_RGB_8, px);
        EXPECT_LE(Distance(PatchCentre(shown, b), want), 2)
            << "patch " << b << std::hex << " got " << PatchCentre(shown, b) << " want " << want;
        largest = std::max(largest, Distance(raw, want));
      }
      // Guards the comparison itself: if the profile hardly changed the colours, a decoder that
      // ignored it would pass as well.
      EXPECT_GE(largest, c.MinShift);
    }
  }
}

TEST(ColourProfile, CmykPicturesWithAndWithoutTheirProfile) {
  const std::string icc = CmykProfile();
  for (TJpegKind kind : {TJpegKind::AdobeCmyk, TJpegKind::AdobeYcck}) {
    SCOPED_TRACE(kind == TJpegKind::AdobeCmyk ? "CMYK" : "YCCK");
    const TDecodedImage plain = Decode(test::WriteJpeg(kind, kW, kH, Patches(), 100, {}, true));
    const TDecodedImage tagged = Decode(test::WriteJpeg(kind, kW, kH, Patches(), 100, icc, true));
    EXPECT_EQ(tagged.ProfileName, "Test CMYK");
    EXPECT_EQ(tagged.ProfileProblem, "");
    for (int b = 0; b < 8; ++b) {
      // Untagged: the plain ink model, close to the colours written.
      EXPECT_LE(Distance(PatchCentre(plain, b), kPatches[b]), 6) << "patch " << b;
      // Tagged: what littleCMS makes of the inks written (Adobe's inverted
      // bytes), through the profile.
      const std::uint32_t c = kPatches[b];
      // Works out the ink bytes for the patch. For 0xE0A040 the largest channel is 224, so black
      // is 31. The inks are then 0, 64 * 255 / 224 = 72 and 160 * 255 / 224 = 182, and the
      // inverted bytes are 255, 183, 73 and 224.
      const unsigned r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, bl = c & 0xFF;
      const unsigned k = 255 - std::max({r, g, bl});
      // Pure black has no colour left to divide among the inks; the check also avoids a division
      // by zero at k = 255.
      auto ink = [k](unsigned v) { return k == 255 ? 0u : (255 - v - k) * 255 / (255 - k); };
      const std::uint8_t stored[4] = {
          static_cast<std::uint8_t>(255 - ink(r)), static_cast<std::uint8_t>(255 - ink(g)),
          static_cast<std::uint8_t>(255 - ink(bl)), static_cast<std::uint8_t>(255 - k)};
      // The reversed format reads 255 as no ink, which matches the inverted bytes above.
      const std::uint32_t want = LcmsToSrgb(icc, TYPE_CMYK_8_REV, stored);
      EXPECT_LE(Distance(PatchCentre(tagged, b), want), 3)
          << "patch " << b << std::hex << " got " << PatchCentre(tagged, b) << " want " << want;
    }
  }
}

TEST(ColourProfile, GreyPicturesGoThroughTheirGreyProfile) {
  const std::string icc = GreyProfile();
  const TDecodedImage shown =
      Decode(test::WriteJpeg(TJpegKind::Grey, kW, kH, Patches(), 100, icc, true));
  EXPECT_EQ(shown.ProfileProblem, "");
  const TDecodedImage stored = Decode(test::WriteJpeg(TJpegKind::Grey, kW, kH, Patches(), 100));
  for (int b = 0; b < 8; ++b) {
    // The cast keeps the lowest byte. In a grey picture the three channels are equal, so any one
    // of them is the grey value.
    const std::uint8_t v = static_cast<std::uint8_t>(PatchCentre(stored, b));
    EXPECT_LE(Distance(PatchCentre(shown, b), LcmsToSrgb(icc, TYPE_GRAY_8, &v)), 2);
  }
}

// ---- Profiles not to be trusted ----

std::uint32_t Be32(const std::string& s, std::size_t at) {
  // ICC profiles store their numbers with the high byte first, whatever the machine. The casts
  // through unsigned char keep bytes above 127 from spreading their sign.
  return (std::uint32_t{static_cast<unsigned char>(s[at])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(s[at + 1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(s[at + 2])} << 8) |
         static_cast<unsigned char>(s[at + 3]);
}
void PutBe32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int n = 0; n < 4; ++n) s[at + n] = static_cast<char>((v >> (24 - 8 * n)) & 0xFF);
}

TEST(ColourProfile, AProfileThatCannotBeTrustedLeavesTheColoursAsStored) {
  const std::string good = AdobeRgb();
  // The header still announces the full size, but half of the data is gone.
  std::string cut = good.substr(0, good.size() / 2);
  // Every tag of the table placed on the table itself, its own tags' data.
  std::string selfRef = good;
  // The tag count stands right after the 128-byte header, and the entries of 12 bytes follow from
  // 132: signature, offset at +4, size at +8. The loop changes offset and size and leaves the
  // signatures, so the tags are still found but their data is the table.
  const std::uint32_t tags = Be32(good, 128);
  for (std::uint32_t t = 0; t < tags; ++t) {
    PutBe32(selfRef, 132 + 12 * t + 4, 128);
    PutBe32(selfRef, 132 + 12 * t + 8, static_cast<std::uint32_t>(good.size() - 128));
  }
  std::string oversized = good;
  oversized.resize(kMaxIccProfileBytes + 4096, '\0');
  // The size field is made to agree with the new length, so it is the limit, and not a
  // contradiction in the header, that this case tests.
  PutBe32(oversized, 0, static_cast<std::uint32_t>(oversized.size()));
  // Header and tag count are kept and the table itself is replaced by a fixed byte pattern, the
  // same on each run. The size field is set to match here too.
  std::string garbage = good.substr(0, 132);
  for (int n = 0; n < 2000; ++n) garbage += static_cast<char>((n * 7919) & 0xFF);
  PutBe32(garbage, 0, static_cast<std::uint32_t>(garbage.size()));
  std::string lying = good;  // announces more than it holds
  PutBe32(lying, 0, static_cast<std::uint32_t>(good.size() + 1000));

  struct Case {
    const char* Name;
    std::string Icc;
    TJpegKind Kind;
  };
  // Some of these profiles are sound in themselves but describe another kind of colour than the
  // picture holds; they must be turned down just like the damaged ones.
  const Case cases[] = {{"cut in half", cut, TJpegKind::Rgb},
                        {"tags on the tag table", selfRef, TJpegKind::Rgb},
                        {"oversized", oversized, TJpegKind::Rgb},
                        {"garbage tags", garbage, TJpegKind::Rgb},
                        {"longer than its bytes", lying, TJpegKind::Rgb},
                        {"CMYK profile on RGB", CmykProfile(), TJpegKind::Rgb},
                        {"RGB profile on CMYK", good, TJpegKind::AdobeCmyk},
                        {"grey profile on RGB", GreyProfile(), TJpegKind::Rgb},
                        {"header only", good.substr(0, 128), TJpegKind::Rgb}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TDecodedImage plain = Decode(test::WriteJpeg(c.Kind, kW, kH, Patches(), 100, {}, true));
    const TDecodedImage shown =
        Decode(test::WriteJpeg(c.Kind, kW, kH, Patches(), 100, c.Icc, true));
    EXPECT_NE(shown.ProfileProblem, "");
    EXPECT_EQ(shown.ProfileName, "");
    // The pixels must be identical, not merely close: a refused profile may not leave a partly
    // converted picture behind.
    EXPECT_EQ(shown.Pixels, plain.Pixels);
  }
}

TEST(ColourProfile, ChunksOfAProfileThatDoNotHoldTogetherAreSaid) {
  std::string jpeg = test::WriteJpeg(TJpegKind::Rgb, kW, kH, Patches(), 100, AdobeRgb(), true);
  // The chunk says it is number 2 of 1.
  const std::size_t at = jpeg.find("ICC_PROFILE");
  ASSERT_NE(at, std::string::npos);
  // The marker text has 11 letters and a zero byte, so the chunk number is at +12 and the number
  // of chunks at +13.
  jpeg[at + 12] = 2;
  const TDecodedImage shown = Decode(jpeg);
  EXPECT_NE(shown.ProfileProblem, "");
  EXPECT_EQ(shown.ProfileName, "");
}

// The screen profile is static and outlasts a test. It is read when a picture is decoded, so the
// order of setting and decoding decides what each image below shows.
TEST(ColourProfile, TheScreensOwnProfileIsTheTarget) {
  const std::string adobe = AdobeRgb();
  const std::string jpeg = test::WriteJpeg(TJpegKind::Rgb, kW, kH, Patches(), 100, adobe, true);
  // A screen as wide as the picture's space: the values come out as stored.
  TColourTransform::SetScreenProfile(adobe);
  EXPECT_TRUE(TColourTransform::ScreenProfileInUse());
  const TDecodedImage onWide = Decode(jpeg);
  // A profile that is not a screen's counts as sRGB.
  TColourTransform::SetScreenProfile(CmykProfile());
  EXPECT_FALSE(TColourTransform::ScreenProfileInUse());
  // An empty profile brings back sRGB. Without this step, later tests in the same run could
  // convert to another target than the sRGB their expected values are computed for.
  TColourTransform::SetScreenProfile({});
  const TDecodedImage onSrgb = Decode(jpeg);
  const TDecodedImage stored =
      Decode(test::WriteJpeg(TJpegKind::Rgb, kW, kH, Patches(), 100, {}, true));
  int moved = 0;
  for (int b = 0; b < 8; ++b) {
    EXPECT_LE(Distance(PatchCentre(onWide, b), PatchCentre(stored, b)), 2) << b;
    moved = std::max(moved, Distance(PatchCentre(onSrgb, b), PatchCentre(stored, b)));
  }
  // Towards sRGB at least one patch has to move clearly. This shows that the match on the wide
  // screen comes from the screen profile and not from a conversion that was skipped.
  EXPECT_GT(moved, 20);
}

}  // namespace
}  // namespace qfb
