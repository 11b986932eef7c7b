// Writes the seeds of fuzz_icc into the folder given: profiles littleCMS
// makes (RGB of three gamuts, grey, Lab, CMYK through a table), and some
// broken on purpose (cut, tags on the tag table, a size that lies).
#include <lcms2.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Takes ownership of the profile: the handle is closed here, so a caller must not use it again.
// The first call, with no buffer, only asks littleCMS for the size; the second fills a string of
// that length.
std::string Save(cmsHPROFILE p) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(p, nullptr, &size);
  std::string bytes(size, '\0');
  cmsSaveProfileToMem(p, bytes.data(), &size);
  cmsCloseProfile(p);
  return bytes;
}

// One curve serves all three channels. It can be freed before the profile is saved because
// littleCMS keeps its own copy in the tags.
std::string Rgb(cmsCIExyY white, cmsCIExyYTRIPLE primaries, double gamma) {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  return Save(p);
}

// Maps ink to 16-bit Lab: lightness falls as the fourth ink rises, while a and b swing around the
// neutral 32768. The shifts keep them between 16385 and 49151, so the casts cannot wrap. Returning
// TRUE lets the sampling go on.
int Sampler(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
  out[0] = static_cast<cmsUInt16Number>(65535 - in[3]);
  out[1] = static_cast<cmsUInt16Number>(32768 + (in[1] >> 2) - (in[0] >> 2));
  out[2] = static_cast<cmsUInt16Number>(32768 + (in[1] >> 2) - (in[2] >> 2));
  return TRUE;
}

// Three grid points for each of four inks make 81 nodes of three values. The pipeline owns the
// table once it is inserted, so freeing the pipeline frees both.
std::string Cmyk() {
  cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(p, 2.1);
  cmsSetDeviceClass(p, cmsSigOutputClass);
  cmsSetColorSpace(p, cmsSigCmykData);
  cmsSetPCS(p, cmsSigLabData);
  cmsPipeline* pipe = cmsPipelineAlloc(nullptr, 4, 3);
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 3, 4, 3, nullptr);
  cmsStageSampleCLut16bit(clut, Sampler, nullptr, 0);
  cmsPipelineInsertStage(pipe, cmsAT_BEGIN, clut);
  cmsWriteTag(p, cmsSigAToB0Tag, pipe);
  cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsPipelineFree(pipe);
  return Save(p);
}

// Overwrites four bytes, high byte first as ICC files store numbers; the string must already reach
// at + 4.
void PutBe32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int n = 0; n < 4; ++n) s[at + n] = static_cast<char>((v >> (24 - 8 * n)) & 0xFF);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icc_seeds FOLDER\n");
    return 2;
  }
  const cmsCIExyY d65 = {0.3127, 0.3290, 1}, d50 = {0.3457, 0.3585, 1};
  std::vector<std::string> seeds;
  seeds.push_back(Rgb(d65, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}}, 2.2));
  seeds.push_back(Rgb(d50, {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}}, 1.8));
  seeds.push_back(Save(cmsCreate_sRGBProfile()));
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
  seeds.push_back(Save(cmsCreateGrayProfile(cmsD50_xyY(), curve)));
  cmsFreeToneCurve(curve);
  seeds.push_back(Save(cmsCreateLab4Profile(nullptr)));
  seeds.push_back(Cmyk());
  const std::string adobe = seeds[0];
  seeds.push_back(adobe.substr(0, adobe.size() / 2));
  std::string selfRef = adobe;
  // The tag count is a 32-bit number at offset 128; its low byte is enough for these few tags.
  const std::uint32_t tags = static_cast<unsigned char>(adobe[131]);
  // Tag entries are 12 bytes long from offset 132: signature, offset, size. Each offset, the first
  // at 136, is made to point back at the tag count.
  for (std::uint32_t t = 0; t < tags; ++t) PutBe32(selfRef, 132 + 12 * t + 4, 128);
  seeds.push_back(selfRef);
  std::string lying = adobe;
  // The first header field is the profile's own size, here far beyond the real length.
  PutBe32(lying, 0, 0x7FFFFFFF);
  seeds.push_back(lying);
  for (std::size_t n = 0; n < seeds.size(); ++n) {
    std::ofstream out(std::string(argv[1]) + "/seed-" + std::to_string(n), std::ios::binary);
    out.write(seeds[n].data(), static_cast<std::streamsize>(seeds[n].size()));
    if (!out) return 1;
  }
  return 0;
}
