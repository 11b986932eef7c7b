#include "image/ColourTransform.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <lcms2.h>

namespace qfb {

namespace {

// Longest profile description kept.
constexpr std::size_t kMaxNameLength = 64;
// Transforms kept at once; past it the oldest are dropped. Each holds a few
// hundred kilobytes of tables.
constexpr std::size_t kMaxCachedTransforms = 16;
// The size of an ICC header: a profile cannot be shorter.
constexpr std::size_t kIccHeaderBytes = 128;

struct TProfileCloser {
  void operator()(void* p) const {
    if (p) cmsCloseProfile(static_cast<cmsHPROFILE>(p));
  }
};
using TProfile = std::unique_ptr<void, TProfileCloser>;

cmsUInt32Number InputFormat(TPixelLayout layout) {
  switch (layout) {
    case TPixelLayout::Grey: return TYPE_GRAY_8;
    case TPixelLayout::Rgb: return TYPE_RGB_8;
    case TPixelLayout::Cmyk: return TYPE_CMYK_8;
    default: return TYPE_CMYK_8_REV;
  }
}

cmsColorSpaceSignature SpaceOf(TPixelLayout layout) {
  switch (layout) {
    case TPixelLayout::Grey: return cmsSigGrayData;
    case TPixelLayout::Rgb: return cmsSigRgbData;
    default: return cmsSigCmykData;
  }
}

std::string NameOf(cmsHPROFILE profile) {
  char buf[256] = {};
  if (cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", buf, sizeof buf) == 0)
    return {};
  std::string name;
  for (const char* p = buf; *p && name.size() < kMaxNameLength; ++p)
    if (static_cast<unsigned char>(*p) >= 0x20 && static_cast<unsigned char>(*p) < 0x7F) name += *p;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// A profile littleCMS reads, or null. The header's own size must be that of
// the bytes: a profile cut in transfer or padded with something else is not
// trusted.
TProfile OpenProfile(const std::string& icc, std::string* why) {
  const auto refuse = [why](const char* text) {
    if (why) *why = text;
    return TProfile();
  };
  if (icc.size() > kMaxIccProfileBytes) return refuse("profil de couleurs trop grand");
  if (icc.size() < kIccHeaderBytes) return refuse("profil de couleurs tronqu\xE9");
  const auto byte = [&icc](std::size_t i) { return static_cast<unsigned char>(icc[i]); };
  const std::size_t declared = (std::size_t{byte(0)} << 24) | (std::size_t{byte(1)} << 16) |
                               (std::size_t{byte(2)} << 8) | byte(3);
  if (declared > icc.size()) return refuse("profil de couleurs tronqu\xE9");
  TProfile p(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(declared)));
  if (!p) return refuse("profil de couleurs illisible");
  return p;
}

struct TCache {
  std::mutex Mutex;
  TProfile Screen;  // null: sRGB
  // Key: layout and profile bytes. A null value remembers a refusal.
  struct TEntry {
    std::shared_ptr<const TColourTransform> Transform;
    std::string Why;
    std::uint64_t Use = 0;
  };
  std::map<std::pair<int, std::string>, TEntry> Entries;
  std::uint64_t Uses = 0;
};

TCache& Cache() {
  static TCache* cache = new TCache;  // never destroyed: decoders may outlive main
  return *cache;
}

}  // namespace

TColourTransform::TColourTransform(void* transform, TPixelLayout layout, std::string name)
    : Transform_(transform), Layout_(layout), Name_(std::move(name)) {}

TColourTransform::~TColourTransform() {
  cmsDeleteTransform(static_cast<cmsHTRANSFORM>(Transform_));
}

void TColourTransform::Convert(const std::uint8_t* in, std::uint32_t* out, int width) const {
  // Into three bytes a pixel, then packed: the packed form's byte order
  // depends on the host.
  constexpr int kChunk = 256;
  std::uint8_t rgb[3 * kChunk];
  for (int x0 = 0; x0 < width; x0 += kChunk) {
    const int n = std::min(kChunk, width - x0);
    const int bytesPerPixel = Layout_ == TPixelLayout::Grey  ? 1
                              : Layout_ == TPixelLayout::Rgb ? 3
                                                             : 4;
    cmsDoTransform(static_cast<cmsHTRANSFORM>(Transform_), in + x0 * bytesPerPixel, rgb,
                   static_cast<cmsUInt32Number>(n));
    for (int x = 0; x < n; ++x)
      out[x0 + x] = 0xFF000000u | (std::uint32_t{rgb[3 * x]} << 16) |
                    (std::uint32_t{rgb[3 * x + 1]} << 8) | rgb[3 * x + 2];
  }
}

std::shared_ptr<const TColourTransform> TColourTransform::For(const std::string& icc,
                                                              TPixelLayout layout,
                                                              std::string* why) {
  TCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.Mutex);
  auto key = std::make_pair(static_cast<int>(layout), icc);
  if (auto it = cache.Entries.find(key); it != cache.Entries.end()) {
    it->second.Use = ++cache.Uses;
    if (why) *why = it->second.Why;
    return it->second.Transform;
  }
  TCache::TEntry entry;
  entry.Use = ++cache.Uses;
  TProfile in = OpenProfile(icc, &entry.Why);
  if (in) {
    const cmsProfileClassSignature cls = cmsGetDeviceClass(in.get());
    if (cmsGetColorSpace(in.get()) != SpaceOf(layout))
      entry.Why = "profil de couleurs d'un autre espace que l'image";
    else if (cls == cmsSigLinkClass || cls == cmsSigAbstractClass || cls == cmsSigNamedColorClass)
      entry.Why = "profil de couleurs d'un type inutilisable ici";
  }
  if (in && entry.Why.empty()) {
    TProfile srgb;
    cmsHPROFILE out = cache.Screen.get();
    if (!out) {
      srgb.reset(cmsCreate_sRGBProfile());
      out = srgb.get();
    }
    // No one-pixel cache: the transform is used by several threads at once.
    cmsHTRANSFORM t = out ? cmsCreateTransform(in.get(), InputFormat(layout), out, TYPE_RGB_8,
                                               INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE)
                          : nullptr;
    if (t)
      entry.Transform.reset(new TColourTransform(t, layout, NameOf(in.get())));
    else
      entry.Why = "profil de couleurs refus\xE9 par la conversion";
  }
  if (cache.Entries.size() >= kMaxCachedTransforms) {
    auto oldest =
        std::min_element(cache.Entries.begin(), cache.Entries.end(),
                         [](const auto& a, const auto& b) { return a.second.Use < b.second.Use; });
    cache.Entries.erase(oldest);
  }
  if (why) *why = entry.Why;
  auto result = entry.Transform;
  cache.Entries.emplace(std::move(key), std::move(entry));
  return result;
}

void TColourTransform::SetScreenProfile(const std::string& icc) {
  TProfile screen;
  if (!icc.empty()) {
    screen = OpenProfile(icc, nullptr);
    if (screen && (cmsGetColorSpace(screen.get()) != cmsSigRgbData ||
                   (cmsGetDeviceClass(screen.get()) != cmsSigDisplayClass &&
                    cmsGetDeviceClass(screen.get()) != cmsSigColorSpaceClass)))
      screen.reset();
  }
  TCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.Mutex);
  cache.Screen = std::move(screen);
  cache.Entries.clear();
}

bool TColourTransform::ScreenProfileInUse() {
  TCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.Mutex);
  return cache.Screen != nullptr;
}

std::string IccProfileName(const std::string& icc) {
  TProfile p = OpenProfile(icc, nullptr);
  return p ? NameOf(p.get()) : std::string();
}

}  // namespace qfb
