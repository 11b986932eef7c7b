// qfb-imagegen FOLDER: draws the four sample pictures that local mode shows
// in place of downloaded ones, "Loc_Img0.jpg" to "Loc_Img3.jpg", into FOLDER.
// Their sizes cover the thumbnail cases: larger than the thumbnail limit both
// ways, smaller both ways, wider only, taller only.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "image/JpegCodec.h"

namespace {

using TPixelFn = std::function<std::uint32_t(int x, int y)>;

std::uint32_t Rgb(double r, double g, double b) {
  auto c = [](double v) {
    return static_cast<std::uint32_t>(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255.0));
  };
  return (c(r) << 16) | (c(g) << 8) | c(b);
}

// Hue in turns (0..1), saturation and value in 0..1.
std::uint32_t Hsv(double h, double s, double v) {
  h = (h - std::floor(h)) * 6.0;
  const int i = static_cast<int>(h) % 6;
  const double f = h - std::floor(h);
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return Rgb(v, t, p);
    case 1: return Rgb(q, v, p);
    case 2: return Rgb(p, v, t);
    case 3: return Rgb(p, q, v);
    case 4: return Rgb(t, p, v);
    default: return Rgb(v, p, q);
  }
}

// 480 x 360: a colour wheel with rings.
std::uint32_t Wheel(int x, int y) {
  const double dx = x - 240.0, dy = y - 180.0;
  const double r = std::hypot(dx, dy);
  const double hue = std::atan2(dy, dx) / (2 * std::numbers::pi);
  const double ring = (static_cast<int>(r / 24) % 2) ? 0.75 : 1.0;
  return Hsv(hue, std::fmin(r / 170.0, 1.0), ring);
}

// 150 x 100: sunset over two hills.
std::uint32_t Landscape(int x, int y) {
  const double sun = std::hypot(x - 105.0, y - 38.0);
  const double hill1 = 72 + 10 * std::sin(x / 17.0);
  const double hill2 = 84 + 6 * std::cos(x / 11.0 + 1.0);
  if (y > hill2) return Rgb(0.10, 0.35 + 0.2 * (y - hill2) / 20, 0.12);
  if (y > hill1) return Rgb(0.20, 0.55, 0.20);
  if (sun < 14) return Rgb(1.0, 0.85, 0.25);
  const double t = y / 100.0;
  return Rgb(0.95 - 0.5 * t * t, 0.45 + 0.2 * t, 0.55 + 0.4 * (1 - t));
}

// 260 x 180: tiles whose colour turns along the diagonal, with a white cross.
std::uint32_t Tiles(int x, int y) {
  if (std::abs(x - 130) < 4 || std::abs(y - 90) < 4) return Rgb(1, 1, 1);
  const int tx = x / 26, ty = y / 30;
  const double hue = (tx + ty) / 14.0;
  return Hsv(hue, (tx + ty) % 2 ? 0.9 : 0.55, 0.6 + 0.4 * (x + y) / 440.0);
}

// 120 x 300: a striped lighthouse on a vertical sky-to-sea gradient.
std::uint32_t Tower(int x, int y) {
  const double half = 14 + (y - 60) * 0.05;
  if (y >= 60 && y < 260 && std::fabs(x - 60.0) < half)
    return ((y - 60) / 25) % 2 ? Rgb(0.9, 0.1, 0.1) : Rgb(0.97, 0.97, 0.97);
  if (y >= 40 && y < 60 && std::fabs(x - 60.0) < 10) return Rgb(1.0, 0.95, 0.4);
  if (y >= 260) return Hsv(0.58, 0.8, 0.55 - 0.2 * (y - 260) / 40.0);
  return Hsv(0.55 + 0.1 * y / 260.0, 0.3 + 0.5 * y / 260.0, 1.0);
}

bool Draw(const std::string& path, int w, int h, const TPixelFn& fn) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[static_cast<std::size_t>(y) * w + x] = fn(x, y);
  return qfb::EncodeJpegFile(path, w, h, pixels.data(), 80);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qfb-imagegen FOLDER\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  struct TSample {
    int Width, Height;
    TPixelFn Fn;
  };
  const TSample samples[] = {
      {480, 360, Wheel}, {150, 100, Landscape}, {260, 180, Tiles}, {120, 300, Tower}};
  int failures = 0;
  for (int n = 0; n < 4; ++n) {
    const std::string path = dir + "Loc_Img" + std::to_string(n) + ".jpg";
    if (!Draw(path, samples[n].Width, samples[n].Height, samples[n].Fn)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      ++failures;
    }
  }
  return failures ? 1 : 0;
}
