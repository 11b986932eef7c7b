/*
 * Builds EXIF data byte by byte and puts it into a JPEG. ExifBlock sorts the fields into the main
 * directory and the sub-directory, and has TWriter lay out each one in the chosen byte order.
 * WithExif wraps the finished block in a segment. DemoExifBlock picks camera settings from a hash
 * and feeds them through the same path. Offsets count from the start of the TIFF structure, not
 * from the "Exif" mark before it.
 */
#include "demo-forum/DemoExif.h"

#include <cstdio>

namespace qfb::demo {

namespace {

constexpr std::uint16_t kExifIfdPointer = 0x8769;

// Holds nothing but the byte order; the methods append to the string they are given, or return a
// new one.
class TWriter {
 public:
  explicit TWriter(bool bigEndian) : Big_(bigEndian) {}
  // Low byte first for little-endian, high byte first for big-endian. Bits above the lowest 16 are
  // dropped, which U32 relies on when it writes its halves.
  void U16(std::string& out, std::uint32_t v) const {
    const char a = char(v & 0xFF), b = char((v >> 8) & 0xFF);
    out += Big_ ? b : a;
    out += Big_ ? a : b;
  }
  void U32(std::string& out, std::uint32_t v) const {
    if (Big_) {
      U16(out, v >> 16);
      U16(out, v & 0xFFFF);
    } else {
      U16(out, v & 0xFFFF);
      U16(out, v >> 16);
    }
  }
  // The value's bytes and its count of components.
  std::string Value(const TExifField& f, std::uint32_t& count) const {
    std::string v;
    if (f.Type == kExifAscii) {
      // The closing NUL is part of the value and of its count: "Canon" counts 6.
      v = f.Text + '\0';
      count = static_cast<std::uint32_t>(v.size());
      return v;
    }
    for (std::uint32_t n : f.Numbers) f.Type == kExifShort ? U16(v, n) : U32(v, n);
    // A RATIONAL is two numbers but one component: {1, 250} takes eight bytes and counts 1.
    count = static_cast<std::uint32_t>(f.Type == kExifRational ? f.Numbers.size() / 2
                                                               : f.Numbers.size());
    return v;
  }
  // One IFD at offset `at` of the TIFF structure, its long values after it.
  std::string Ifd(const std::vector<TExifField>& fields, std::uint32_t at) const {
    std::string entries, data;
    // Where the long values begin: after the 2-byte count, 12 bytes per entry and the 4-byte link
    // to the next IFD. One field at offset 8 gives 8 + 2 + 12 + 4 = 26. Entries keep the order of
    // fields; TIFF wants ascending tags, so the caller must pass them so.
    const std::uint32_t dataAt = at + 2 + 12 * std::uint32_t(fields.size()) + 4;
    U16(entries, static_cast<std::uint32_t>(fields.size()));
    for (const TExifField& f : fields) {
      std::uint32_t count = 0;
      std::string v = Value(f, count);
      U16(entries, f.Tag);
      U16(entries, f.Type);
      U32(entries, count);
      // A value of up to four bytes sits in the entry itself, filled with zeros on the right in
      // both byte orders: a big-endian SHORT 1 becomes 00 01 00 00. A longer one leaves its offset
      // there.
      if (v.size() <= 4) {
        v.resize(4, '\0');
        entries += v;
      } else {
        U32(entries, dataAt + std::uint32_t(data.size()));
        data += v;
        // Keeps the next value on an even offset, as TIFF asks: "PENTAX K-7" with its NUL is 11
        // bytes and takes 12.
        if (data.size() % 2) data += '\0';
      }
    }
    U32(entries, 0);  // no next IFD
    return entries + data;
  }

 private:
  bool Big_;
};

}  // namespace

TExifField ExifText(bool subIfd, std::uint16_t tag, std::string_view text) {
  return {subIfd, tag, kExifAscii, std::string(text), {}};
}

TExifField ExifShort(bool subIfd, std::uint16_t tag, std::uint16_t value) {
  return {subIfd, tag, kExifShort, {}, {value}};
}

TExifField ExifRational(bool subIfd, std::uint16_t tag, std::uint32_t num, std::uint32_t den) {
  return {subIfd, tag, kExifRational, {}, {num, den}};
}

std::string ExifBlock(const std::vector<TExifField>& fields, bool bigEndian) {
  const TWriter w(bigEndian);
  std::vector<TExifField> main, sub;
  for (const TExifField& f : fields) (f.SubIfd ? sub : main).push_back(f);
  std::string tiff = bigEndian ? "MM" : "II";
  w.U16(tiff, 42);
  // IFD0 starts at 8, right after this header of 2 + 2 + 4 bytes.
  w.U32(tiff, 8);
  if (!sub.empty()) {
    // The pointer's value is the sub-IFD's offset, known once IFD0 is laid.
    main.push_back({false, kExifIfdPointer, kExifLong, {}, {0}});
    // A trial run for its size only. The pointer is a LONG kept inside its entry, so filling in
    // the real offset cannot change that size. With "Canon" and "Canon EOS 40D" the directory is
    // 42 + 6 + 14 = 62 bytes, and the sub-IFD begins at 70.
    const std::string first = w.Ifd(main, 8);
    main.back().Numbers[0] = 8 + static_cast<std::uint32_t>(first.size());
  }
  const std::string first = w.Ifd(main, 8);
  tiff += first;
  tiff += w.Ifd(sub, static_cast<std::uint32_t>(tiff.size()));
  // The explicit length 6 keeps the two NULs, at which a plain C string would end.
  return std::string("Exif\0\0", 6) + tiff;
}

std::string WithExif(const std::string& jpeg, const std::string& block) {
  if (jpeg.size() < 2 || static_cast<unsigned char>(jpeg[0]) != 0xFF ||
      static_cast<unsigned char>(jpeg[1]) != 0xD8 || block.size() + 2 > 0xFFFF)
    return jpeg;
  // The segment's length counts its own two bytes but not the marker, so a block may have 65533
  // bytes at most. JPEG wants it high byte first, whatever the byte order inside the block.
  const std::size_t length = block.size() + 2;
  std::string out = jpeg.substr(0, 2);
  out += '\xFF';
  out += '\xE1';
  out += char(length >> 8);
  out += char(length & 0xFF);
  out += block;
  out += jpeg.substr(2);
  return out;
}

std::string DemoExifBlock(std::uint64_t hash, int orientation) {
  struct TBody {
    const char* Make;
    const char* Model;
  };
  static const TBody kBodies[] = {{"Canon", "Canon EOS 40D"},
                                  {"NIKON CORPORATION", "NIKON D700"},
                                  {"PENTAX Corporation", "PENTAX K-7"},
                                  {"OLYMPUS IMAGING CORP.", "E-3"},
                                  {"SONY", "DSLR-A700"}};
  struct TLens {
    const char* Name;
    int Focal;  // mm
    int Crop;   // tenths: the body's crop factor is not known here
  };
  static const TLens kLenses[] = {{"EF-S 17-85mm f/4-5.6 IS USM", 50, 16},
                                  {"AF-S Nikkor 24-70mm f/2.8G ED", 35, 10},
                                  {"smc PENTAX-DA 50-135mm F2.8", 135, 15},
                                  {"", 14, 20},
                                  {"Sigma 10-20mm F4-5.6 EX DC", 10, 15}};
  static const std::uint32_t kApertures[][2] = {{28, 10}, {4, 1}, {56, 10}, {8, 1}, {11, 1}};
  static const std::uint32_t kTimes[][2] = {{1, 250}, {1, 60}, {1, 1000}, {1, 8}, {2, 1}};
  static const std::uint16_t kIsos[] = {100, 200, 400, 800, 1600};
  const bool turned = orientation >= 2 && orientation <= 8;
  const TExifField orientationField = ExifShort(false, 0x0112, std::uint16_t(orientation));
  if (hash % 3 == 0)  // a picture without a camera's EXIF
    return turned ? ExifBlock({orientationField}) : std::string();
  // Each call moves the hash on, so adding, dropping or moving a pick changes the values drawn
  // after it. The high bits are used because the low ones of such a generator repeat quickly.
  const auto pick = [&hash](int n) {
    hash = hash * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::size_t>((hash >> 33) % static_cast<std::uint64_t>(n));
  };
  const TBody& body = kBodies[pick(5)];
  const TLens& lens = kLenses[pick(5)];
  const auto* f = kApertures[pick(5)];
  const auto* t = kTimes[pick(5)];
  const std::uint16_t iso = kIsos[pick(5)];
  // 19 characters and the NUL. Days stop at 28, so they exist in every month.
  char date[20];
  std::snprintf(date, sizeof date, "2007:%02d:%02d %02d:%02d:%02d", int(1 + pick(12)),
                int(1 + pick(28)), int(pick(24)), int(pick(60)), int(pick(60)));
  const bool partial = pick(4) == 0;  // a camera that writes little
  std::vector<TExifField> fields{ExifText(false, 0x010F, body.Make),
                                 ExifText(false, 0x0110, body.Model)};
  if (turned) fields.push_back(orientationField);
  // The settings were drawn above even when they are left out here, so the last pick, the byte
  // order, does not depend on this branch. Tags go in ascending order, since Ifd does not sort
  // them.
  if (!partial) {
    fields.push_back(ExifRational(true, 0x829A, t[0], t[1]));
    fields.push_back(ExifRational(true, 0x829D, f[0], f[1]));
    fields.push_back(ExifShort(true, 0x8827, iso));
    fields.push_back(ExifText(true, 0x9003, date));
    fields.push_back(ExifRational(true, 0x920A, std::uint32_t(lens.Focal), 1));
    // Whole-number arithmetic: 50 mm with crop 16 gives 80, and 135 mm with crop 15 gives 202.
    fields.push_back(ExifShort(true, 0xA405, std::uint16_t(lens.Focal * lens.Crop / 10)));
    if (*lens.Name) fields.push_back(ExifText(true, 0xA434, lens.Name));
  }
  return ExifBlock(fields, pick(2) == 0);
}

}  // namespace qfb::demo
