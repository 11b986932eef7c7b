// qfbtool's JSON writer: hostile page text must come out as valid JSON that
// gives the text back, laid out exactly as nlohmann::json lays it out.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "qfbtool/JsonOut.h"
#include "text/Win1252.h"

namespace {

using qfbtool::JsonOut;
using Ordered = nlohmann::ordered_json;

// One case for the writer. The text is a std::string rather than a character pointer because
// several cases hold NUL bytes, which would cut a C string short; the name is printed by
// SCOPED_TRACE when a case fails.
struct THostile {
  const char* name;
  std::string text;  // Windows-1252
};

// Both ends are included, so Range(0, 255) gives 256 bytes. The counter is an int because a
// byte-sized one could never pass 255 and the loop would not end.
std::string Range(int from, int to) {
  std::string s;
  for (int b = from; b <= to; ++b) s += static_cast<char>(b);
  return s;
}

std::vector<THostile> HostileTexts() {
  std::string every = Range(0, 255);
  std::string longText(9000, 'x');  // crosses the writer's 4096-byte steps
  // Indices 4090 to 4099 get the bytes 1 to 3 in turn, starting with 2 since 4090 % 3 is 1. Each
  // grows to a six-character escape, right where one 4096-byte step meets the next.
  for (std::size_t i = 4090; i < 4100; ++i) longText[i] = static_cast<char>(0x01 + i % 3);
  // Index 4095 is the last byte of the first step; this one becomes the three UTF-8 bytes of the
  // euro sign instead of an escape.
  longText[4095] = '\x80';
  longText.back() = '"';
  return {
      {"empty", ""},
      {"NUL alone", std::string(1, '\0')},
      {"NUL inside", std::string("a\0b", 3)},
      {"every control character", Range(0, 0x1F) + "\x7F"},
      {"short escapes", "\b\t\n\f\r"},
      {"quotes and backslashes", "\"\\\"\\\\\" \\u0041 \\n \"}]"},
      {"C1 block of Windows-1252", Range(0x80, 0x9F)},
      {"upper half", Range(0xA0, 0xFF)},
      {"every byte", every},
      {"every byte, twice, shifted", every.substr(3) + every},
      {"long, with escapes at a step's edge", longText},
  };
}

// Runs body against a writer whose sink appends to a string, so a test sees the whole output
// however it was cut into pieces. Finish comes before the string is returned, and a false result
// marks the test as failed without stopping it.
std::string Write(bool indent, const std::function<void(JsonOut&)>& body) {
  std::string out;
  JsonOut json(
      [&out](std::string_view s) {
        out.append(s);
        return true;
      },
      indent);
  body(json);
  EXPECT_TRUE(json.Finish());
  return out;
}

TEST(JsonOut, HostileTextsRoundTripAsValidJson) {
  for (const auto& h : HostileTexts()) {
    SCOPED_TRACE(h.name);
    for (bool indent : {false, true}) {
      const std::string out = Write(indent, [&](JsonOut& j) {
        j.BeginObject();
        j.Key("text");
        j.Text(h.text);
        j.Key("list");
        j.BeginArray();
        j.Text(h.text);
        j.EndArray();
        j.EndObject();
      });
      // Checked before parsing, since parse throws on invalid text and the output would not be
      // shown.
      ASSERT_TRUE(nlohmann::json::accept(out)) << out;
      const Ordered doc = Ordered::parse(out);
      EXPECT_EQ(doc["text"].get<std::string>(), qfb::ToUtf8(h.text));
      // The same text is written as a member's value and as an array's element, so both positions
      // are covered. ToUtf8 gives the expected value here; the next test checks characters against
      // literals.
      EXPECT_EQ(doc["list"][0].get<std::string>(), qfb::ToUtf8(h.text));
      // Byte for byte what nlohmann writes for the same document.
      EXPECT_EQ(out, doc.dump(indent ? 2 : -1) + "\n");
    }
  }
}

TEST(JsonOut, BytesBecomeTheirWindows1252Characters) {
  // Not through the converter under test: the code points as they are known.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\x80", "\u20AC"}, {"\x81", "\u0081"}, {"\x8D", "\u008D"}, {"\x92", "\u2019"},
      {"\x9F", "\u0178"}, {"\xA0", "\u00A0"}, {"\xE9", "\u00E9"}, {"\xFF", "\u00FF"},
      {"\x1F", "\x1F"},   {"\x7F", "\x7F"},
  };
  // For instance byte 0x80 must come back as U+20AC, while 0x81, which has no character of its own
  // in Windows-1252, must come back as U+0081.
  for (const auto& [in, want] : cases) {
    const std::string out = Write(false, [&](JsonOut& j) { j.Text(in); });
    EXPECT_EQ(Ordered::parse(out).get<std::string>(), want) << out;
  }
  // The length of 5 keeps the leading NUL in the string. The raw output is compared because
  // parsing would hide the choice of escape: lower-case hex for control characters, but 0x7F
  // written as it is.
  EXPECT_EQ(Write(false, [](JsonOut& j) { j.Text(std::string("\0\x1F\x7F\"\\", 5)); }),
            "\"\\u0000\\u001f\x7F\\\"\\\\\"\n");
}

TEST(JsonOut, LayoutMatchesNlohmannCompactAndIndented) {
  // The shapes qfbtool prints: nested and empty containers, numbers at the
  // ends of their ranges, booleans.
  const auto body = [](JsonOut& j) {
    j.BeginObject();
    j.Key("messages");
    j.BeginArray();
    for (int m = 0; m < 2; ++m) {
      j.BeginObject();
      j.Key("title");
      j.Text("Caf\xE9");
      j.Key("textColour");
      // The largest unsigned 32-bit value does not fit a signed 32-bit integer, so it shows that
      // Int takes a wider one.
      j.Int(4294967295LL);
      j.Key("start");
      j.Int(-2147483648LL);
      j.Key("linked");
      j.Bool(m == 0);
      j.Key("texts");
      j.BeginArray();
      // The first message has an empty list and the second a list with one object, so the same key
      // meets both layouts.
      if (m == 1) {
        j.BeginObject();
        j.Key("kind");
        j.Int(0);
        j.EndObject();
      }
      j.EndArray();
      j.Key("empty");
      j.BeginObject();
      j.EndObject();
      j.EndObject();
    }
    j.EndArray();
    j.Key("authors");
    j.BeginArray();
    j.EndArray();
    j.EndObject();
  };
  const std::string compact = Write(false, body);
  const std::string indented = Write(true, body);
  // An ordered document keeps the keys as written; plain nlohmann::json would sort them and the
  // dumps would differ.
  const Ordered doc = Ordered::parse(compact);
  EXPECT_EQ(compact, doc.dump() + "\n");
  EXPECT_EQ(indented, doc.dump(2) + "\n");
  EXPECT_EQ(doc["messages"][0]["textColour"].get<std::uint32_t>(), 4294967295u);
  EXPECT_EQ(doc["messages"][1]["start"].get<std::int32_t>(), -2147483647 - 1);
}

TEST(JsonOut, LargeOutputComesInFullBuffersAndAFailedWriteIsReported) {
  std::vector<std::size_t> pieces;
  std::string all;
  {
    JsonOut j(
        [&](std::string_view s) {
          pieces.push_back(s.size());
          all.append(s);
          return true;
        },
        false);
    j.BeginArray();
    // Each text grows from 1000 bytes to 2000 in UTF-8, plus quotes and a comma, so the whole is
    // about 6 MB.
    for (int i = 0; i < 3000; ++i) j.Text(std::string(1000, static_cast<char>(0xE9)));
    j.EndArray();
    EXPECT_TRUE(j.Finish());
  }
  ASSERT_GE(pieces.size(), 3u);
  // The last piece is left out: it holds what remained and may be of any size.
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_GT(pieces[i], 1000000u);
  const nlohmann::json doc = nlohmann::json::parse(all);
  ASSERT_EQ(doc.size(), 3000u);
  EXPECT_EQ(doc[2999].get<std::string>().size(), 2000u);  // é is two bytes in UTF-8

  // A sink that fails once: the rest is not written and the end says so.
  int calls = 0;
  // Only the first call fails. A retry or a later write would be accepted by the sink, but would
  // take the count above 1.
  JsonOut failing([&calls](std::string_view) { return ++calls > 1; }, false);
  failing.BeginArray();
  for (int i = 0; i < 3000; ++i) failing.Text(std::string(1000, 'a'));
  failing.EndArray();
  EXPECT_FALSE(failing.Finish());
  EXPECT_EQ(calls, 1);
}

}  // namespace
