// The widest of many texts without measuring each: the same width as
// measuring them all, where length, kerning and boldness disagree.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/common/QtText.h"
#include "ui/main/WidestText.h"

namespace qfb {
namespace {

struct TText {
  std::string Text;
  bool Bold = false;
  int Extra = 0;  // a mark before it
};

struct TWidestCase {
  const char* Name;
  std::vector<TText> Texts;
};

QFont Bold(QFont f) {
  f.setBold(true);
  return f;
}

class WidestText : public ::testing::TestWithParam<TWidestCase> {};

TEST_P(WidestText, IsTheWidthOfTheWidestMeasured) {
  const QFont font = QApplication::font();
  const QFontMetrics plain(font), bold(Bold(font));
  TWidestText widest(font, Bold(font));
  int expected = 0;
  for (const TText& t : GetParam().Texts) {
    widest.Add(t.Text, t.Bold, t.Extra);
    expected = std::max(expected, t.Extra + (t.Bold ? bold : plain).horizontalAdvance(ToQ(t.Text)));
  }
  EXPECT_EQ(widest.Widest(), expected);
  // A column that stops at a limit: what is found from it on is as good.
  TWidestText limited(font, Bold(font));
  for (const TText& t : GetParam().Texts) limited.Add(t.Text, t.Bold, t.Extra);
  const int enough = expected / 2 + 1;
  EXPECT_EQ(std::min(limited.Widest(enough), enough), std::min(expected, enough));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WidestText,
    ::testing::Values(
        TWidestCase{"None", {}}, TWidestCase{"Empty", {{""}}},
        TWidestCase{"NarrowButLong", {{"iiiiiiiiiiiiiiiiiiii"}, {"WMWMWM"}, {"lllllllllll"}}},
        TWidestCase{"Kerned", {{"AVAVAVAVAVAVAV"}, {"To Ty Te Ta Wa"}, {"HHHHHHHHHHHHH"}}},
        TWidestCase{"BoldWins", {{"Photo du jour"}, {"Photo du jour", true}, {"Photo du jou"}}},
        TWidestCase{"Accents",
                    {{"\xC9t\xE9 \xE0 l'\xE9"
                      "cole"},
                     {"Ete a l'ecole"},
                     {"\x80\x85\x99\xE6"}}},
        TWidestCase{"Ligatures", {{"ffi ffl fi fl ffi"}, {"abc de fg hi"}}},
        TWidestCase{"Spaces", {{"          "}, {"a"}, {"\t\t"}}},
        // A followed title's star: the same text with and without it.
        TWidestCase{"MarkWins",
                    {{"Photo du jour, un peu plus long"},
                     {"Photo du jour", false, 120},
                     {"Photo du jour"}}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Measuring is what it saves: of many texts, only those near the widest.
TEST(WidestTextCandidates, OnlyTheTextsNearTheWidestAreMeasured) {
  const QFont font = QApplication::font();
  std::vector<std::string> texts;
  for (int i = 0; i < 20000; ++i) texts.push_back("Sujet " + std::to_string(i % 100));
  texts.push_back("Une discussion au titre bien plus long que les autres");
  TWidestText widest(font);
  for (const std::string& t : texts) widest.Add(t);
  EXPECT_LE(widest.Candidates(), 2);
  EXPECT_EQ(widest.Widest(), QFontMetrics(font).horizontalAdvance(ToQ(texts.back())));
}

}  // namespace
}  // namespace qfb
