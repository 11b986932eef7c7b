#include "image/CameraSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include <libexif/exif-data.h>

#include "text/DateTime.h"
#include "text/Win1252.h"

namespace qfb {

namespace {

// Longest text kept of a maker, model or lens.
constexpr std::size_t kMaxText = 64;

struct TExifFree {
  void operator()(ExifData* d) const { exif_data_unref(d); }
};

bool HasNonAscii(const std::string& s) {
  return std::any_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// EXIF says ASCII, cameras write Latin-1 or UTF-8: UTF-8 when it decodes
// without a broken sequence, else the bytes as they are.
std::string AsWin1252(const std::string& raw) {
  if (!HasNonAscii(raw)) return raw;
  const std::string decoded = FromUtf8(raw);
  const auto marks = [](const std::string& s) { return std::count(s.begin(), s.end(), '?'); };
  return marks(decoded) == marks(raw) ? decoded : raw;
}

std::string TextOf(const ExifEntry* e) {
  if (!e || !e->data || e->size == 0) return {};
  if (e->format != EXIF_FORMAT_ASCII && e->format != EXIF_FORMAT_UNDEFINED) return {};
  const char* p = reinterpret_cast<const char*>(e->data);
  const std::size_t n = std::min<std::size_t>(e->size, 4 * kMaxText);
  std::string raw(p, std::find(p, p + n, '\0'));
  raw = AsWin1252(raw);
  std::string out;
  for (char c : raw) {
    const auto b = static_cast<unsigned char>(c);
    const bool blank = b <= 0x20 || b == 0x7F || b == 0xA0;
    if (blank) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.size() > kMaxText) {
    out.resize(kMaxText);
    while (!out.empty() && out.back() == ' ') out.pop_back();
  }
  return out;
}

// The first value of a RATIONAL or SRATIONAL field, 0 when there is none
// or it is not a positive number.
double RationalOf(const ExifEntry* e, ExifByteOrder order) {
  if (!e || !e->data || e->components < 1 || e->size < 8) return 0;
  double v = 0;
  if (e->format == EXIF_FORMAT_RATIONAL) {
    const ExifRational r = exif_get_rational(e->data, order);
    if (r.denominator == 0) return 0;
    v = double(r.numerator) / double(r.denominator);
  } else if (e->format == EXIF_FORMAT_SRATIONAL) {
    const ExifSRational r = exif_get_srational(e->data, order);
    if (r.denominator == 0) return 0;
    v = double(r.numerator) / double(r.denominator);
  } else {
    return 0;
  }
  return std::isfinite(v) && v > 0 ? v : 0;
}

// The first value of a SHORT or LONG field, 0 when there is none.
long IntegerOf(const ExifEntry* e, ExifByteOrder order) {
  if (!e || !e->data || e->components < 1) return 0;
  if (e->format == EXIF_FORMAT_SHORT && e->size >= 2) return exif_get_short(e->data, order);
  if (e->format == EXIF_FORMAT_LONG && e->size >= 4) return long(exif_get_long(e->data, order));
  return 0;
}

// "YYYY:MM:DD HH:MM:SS", as EXIF writes it; empty for anything else.
std::string DateOf(const ExifEntry* e) {
  const std::string t = TextOf(e);
  int y, mo, d, h, mi, s;
  char tail;
  if (t.size() < 19 ||
      std::sscanf(t.c_str(), "%4d:%2d:%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
    return {};
  TDateTime date = 0;
  if (!IsValidTime(h, mi, s) || !EncodeDate(y, mo, d, date)) return {};
  return DateTimeText(date + EncodeTime(h, mi, s));
}

// A decimal number with a French comma and at most one decimal: "2,8", "50".
std::string Decimal(double v) {
  const long tenths = std::lround(v * 10);
  std::string s = std::to_string(tenths / 10);
  if (tenths % 10 != 0) s += "," + std::to_string(tenths % 10);
  return s;
}

bool StartsWithWord(const std::string& text, const std::string& word) {
  return !word.empty() && text.size() >= word.size() &&
         SameText(std::string_view(text).substr(0, word.size()), word) &&
         (text.size() == word.size() || text[word.size()] == ' ' || text[word.size()] == '-');
}

void KeepOnlyOption(ExifData* exif, ExifDataOption keep) {
  for (unsigned option = 1; option <= 0x80; option <<= 1)
    if (option != static_cast<unsigned>(keep))
      exif_data_unset_option(exif, static_cast<ExifDataOption>(option));
}

}  // namespace

bool TCameraSettings::Empty() const {
  return Make.empty() && Model.empty() && Lens.empty() && FocalLength == 0 && Focal35 == 0 &&
         FNumber == 0 && ExposureTime == 0 && Iso == 0 && DateTaken.empty();
}

TCameraSettings ReadCameraSettings(const void* data, std::size_t size) {
  TCameraSettings s;
  if (!data || size < 6) return s;
  std::unique_ptr<ExifData, TExifFree> exif(exif_data_new());
  if (!exif) return s;
  // Read as written: of the library's load options only the skipping of
  // unknown tags stays. The others would add the fields EXIF calls
  // mandatory, and rewrite some, with made-up values.
  KeepOnlyOption(exif.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
  exif_data_load_data(exif.get(), static_cast<const unsigned char*>(data),
                      static_cast<unsigned int>(std::min<std::size_t>(size, kExifReadBytes)));
  ExifData* d = exif.get();
  const ExifByteOrder order = exif_data_get_byte_order(d);
  const auto field = [d](ExifTag tag) { return exif_data_get_entry(d, tag); };

  s.Make = TextOf(field(EXIF_TAG_MAKE));
  s.Model = TextOf(field(EXIF_TAG_MODEL));
  s.Lens = TextOf(field(EXIF_TAG_LENS_MODEL));
  const double focal = RationalOf(field(EXIF_TAG_FOCAL_LENGTH), order);
  if (focal >= 0.5 && focal <= 10000) s.FocalLength = focal;
  const long focal35 = IntegerOf(field(EXIF_TAG_FOCAL_LENGTH_IN_35MM_FILM), order);
  if (focal35 >= 1 && focal35 <= 20000) s.Focal35 = int(focal35);
  const double f = RationalOf(field(EXIF_TAG_FNUMBER), order);
  if (f >= 0.5 && f <= 1000) s.FNumber = f;
  const double t = RationalOf(field(EXIF_TAG_EXPOSURE_TIME), order);
  if (t >= 1e-6 && t <= 100000) s.ExposureTime = t;
  long iso = IntegerOf(field(EXIF_TAG_ISO_SPEED_RATINGS), order);
  if (iso == 0) iso = IntegerOf(field(EXIF_TAG_ISO_SPEED), order);
  if (iso >= 1 && iso <= 10'000'000) s.Iso = int(iso);
  s.DateTaken = DateOf(field(EXIF_TAG_DATE_TIME_ORIGINAL));
  if (s.DateTaken.empty()) s.DateTaken = DateOf(field(EXIF_TAG_DATE_TIME_DIGITIZED));
  return s;
}

TCameraSettings ReadCameraSettingsFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::vector<char> head(kExifReadBytes);
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  return ReadCameraSettings(head.data(), static_cast<std::size_t>(in.gcount()));
}

std::string ExposureText(double seconds) {
  if (seconds <= 0) return {};
  if (seconds < 0.25) return "1/" + std::to_string(std::lround(1 / seconds)) + " s";
  return Decimal(seconds) + " s";
}

std::string CameraSettingsLine(const TCameraSettings& s) {
  std::vector<std::string> parts;
  // Most makers repeat their name in the model ("Canon" "Canon EOS 40D",
  // "NIKON CORPORATION" "NIKON D700"): said once.
  const std::string makeWord = s.Make.substr(0, s.Make.find(' '));
  std::string camera = s.Model;
  if (!s.Make.empty() && !StartsWithWord(s.Model, makeWord))
    camera = s.Model.empty() ? s.Make : s.Make + " " + s.Model;
  if (!camera.empty()) parts.push_back(camera);
  if (!s.Lens.empty()) parts.push_back(s.Lens);
  if (s.FocalLength > 0) {
    std::string focal = Decimal(s.FocalLength) + " mm";
    if (s.Focal35 > 0 && s.Focal35 != std::lround(s.FocalLength))
      focal += " (\xE9q. 24x36 : " + std::to_string(s.Focal35) + " mm)";
    parts.push_back(focal);
  } else if (s.Focal35 > 0) {
    parts.push_back("\xE9q. 24x36 : " + std::to_string(s.Focal35) + " mm");
  }
  if (s.FNumber > 0) parts.push_back("f/" + Decimal(s.FNumber));
  if (s.ExposureTime > 0) parts.push_back(ExposureText(s.ExposureTime));
  if (s.Iso > 0) parts.push_back("ISO " + std::to_string(s.Iso));
  if (!s.DateTaken.empty()) parts.push_back(s.DateTaken);
  std::string line;
  for (const std::string& p : parts) line += (line.empty() ? "" : " \xB7 ") + p;
  return line;
}

}  // namespace qfb
