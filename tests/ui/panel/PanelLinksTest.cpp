// Links in the message texts: hit-testing on ordinary and quotation lines,
// the hand pointer, and what a click opens.
#include <QFontMetricsF>

#include "PanelFixture.h"
#include "ui/common/OpenUrl.h"
#include "ui/common/QtText.h"

namespace qfb {
namespace {

using test::Msg;

// Checks how a pointer position becomes a link and what is then done with its address. The
// PanelDecisions tests call the small functions on plain data, with no window: segment offsets,
// line and segment lookup, link lookup and address filters. PanelLinks then asks the same
// questions of a real text box in an open reader, through LinkAt and the mouse handlers.
// AddressOpener and ShowHook are shared hooks that tests replace to record openings, so they must
// be reset afterwards: PanelFixture does it in TearDown, a plain TEST does it itself.
TEST(PanelDecisions, SegmentOffsetsCountTwoCharactersPerBreak) {
  std::vector<TEnrTexte> texts(3);
  texts[0].Text = "abc";
  texts[2].Text = "de";
  // "abc" takes 3 characters plus 2 for its break, so the next segment starts at 5; that one is
  // empty but still has a break, which puts the third at 7.
  EXPECT_EQ(SegmentStarts(texts), (std::vector<int>{0, 5, 7}));
  EXPECT_TRUE(SegmentStarts({}).empty());
}

TEST(PanelDecisions, DisplayLinesAndSegments) {
  struct {
    int Y, H, Count, Line;
  } const cases[] = {{0, 13, 3, 0},   {12, 13, 3, 0},  {13, 13, 3, 1}, {38, 13, 3, 2},
                     {39, 13, 3, -1}, {-1, 13, 3, -1}, {5, 0, 3, -1},  {0, 13, 0, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(DisplayLineAt(c.Y, c.H, c.Count), c.Line) << c.Y << " " << c.H << " " << c.Count;

  std::vector<TEnrTexte> texts(3);
  texts[0].FirstLine = 0, texts[0].LastLine = 1;
  texts[1].FirstLine = 2, texts[1].LastLine = 2;
  texts[2].FirstLine = 3, texts[2].LastLine = 5;
  EXPECT_EQ(SegmentOfLine(texts, 1), 0);
  EXPECT_EQ(SegmentOfLine(texts, 2), 1);
  EXPECT_EQ(SegmentOfLine(texts, 5), 2);
  EXPECT_EQ(SegmentOfLine(texts, 6), -1);
}

TEST(PanelDecisions, TheFirstLinkHoldingTheCharacterWins) {
  // The first two links overlap: one holds characters 5 to 7, the other 6 to 9. Character 7 is in
  // both and goes to the earlier entry, 8 only to the second, and 10 is just past its end.
  const std::vector<TEnrLien> links{{5, 3, "a"}, {6, 4, "b"}, {20, 1, "c"}};
  struct {
    int Index, Link;
  } const cases[] = {{4, -1}, {5, 0}, {7, 0}, {8, 1}, {9, 1}, {10, -1}, {20, 2}, {21, -1}};
  for (const auto& c : cases) EXPECT_EQ(LinkAtIndex(links, c.Index), c.Link) << c.Index;
  EXPECT_EQ(LinkAtIndex({}, 0), -1);
}

TEST(PanelDecisions, OnlyWebAndMailAddressesAreOpened) {
  // The scheme is matched whatever its case, but it must be present and at the very start: a bare
  // host name and an address with a leading space are both refused.
  struct {
    const char* Url;
    bool Open;
  } const cases[] = {{"http://www.example.com/", true},    {"HTTPS://www.example.com/a?b=c", true},
                     {"mailto:someone@example.com", true}, {"javascript:alert(1)", false},
                     {"file:///etc/passwd", false},        {"/usr/bin/xterm", false},
                     {"C:\\Windows\\notepad.exe", false},  {"www.example.com", false},
                     {" http://www.example.com/", false},  {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsOpenableAddress(c.Url), c.Open) << c.Url;

  std::vector<QString> opened;
  AddressOpener() = [&](const QString& u) { opened.push_back(u); };
  // Runs the same rows through OpenAddress, which has to apply the filter itself: only the three
  // accepted rows reach the opener.
  for (const auto& c : cases) OpenAddress(c.Url);
  // The lambda refers to the local vector, so it must not stay installed once this test returns.
  AddressOpener() = nullptr;
  EXPECT_EQ(opened.size(), 3u);
  for (const QString& u : opened)
    EXPECT_TRUE(u.startsWith(QLatin1String("http"), Qt::CaseInsensitive) ||
                u.startsWith(QLatin1String("mailto:")))
        << u.toStdString();
}

TEST(PanelDecisions, JpegAddresses) {
  EXPECT_TRUE(IsJpegAddress("http://a/b.jpg"));
  EXPECT_TRUE(IsJpegAddress("http://a/B.JPG"));
  // Only the ending ".jpg" counts, in either case and with its dot; the longer spelling is not
  // taken for a picture.
  EXPECT_FALSE(IsJpegAddress("http://a/b.jpeg"));
  EXPECT_FALSE(IsJpegAddress("jpg"));
}

// Line 0 plain; line 1 three links (web page, script, picture); line 2 a
// quotation with a mail link.
class PanelLinks : public test::PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    SetMessages({Msg("Alice", 1,
                     "Premi\xE8re ligne<br />Voir <a href=\"http://www.example.com/page\" "
                     "target=\"_blank\">ce lien</a> puis <a href=\"javascript:alert(1)\">celui-ci"
                     "</a> et <a href=\"http://pics.test/Photo.JPG\">la photo</a></div>"
                     "<div class=\"quote\">Cit\xE9 <a href=\"mailto:x@example.com\">un courriel"
                     "</a> fin")});
    w_ = Open();
    // Both hooks capture this. The fixture's TearDown clears them before the members they write to
    // are destroyed.
    AddressOpener() = [this](const QString& u) { opened_.push_back(u.toStdString()); };
    TfmImage::ShowHook() = [this](TfmImage& v) { viewers_.push_back(v.windowTitle()); };
    ASSERT_NE(w_->CurrentDiscussion(), nullptr);
    // Borrowed from the panel's current content, so it is valid only while this discussion stays
    // displayed.
    box_ = Content(*w_).TextBox(0);
    ASSERT_NE(box_, nullptr);
    ASSERT_EQ(Message().Texts.size(), 3u);
    // The script link is counted too: it is kept when the page is read, and refused only when
    // clicked.
    ASSERT_EQ(Message().Links.size(), 4u);
  }

  const TEnrContDisc& Message() { return *w_->CurrentDiscussion()->Messages[0]; }
  TMessagePanel& Panel() { return *w_->ForumPage(0).MessPanel(); }

  // Middle of `word` after `before` on display line d, in box coordinates.
  QPoint At(int d, const char* before, const char* word, int indent = 0) {
    const QFontMetricsF fm(box_->TextFont());
    // The indent is added because quotation lines are drawn further right. An empty word gives the
    // point where the preceding text ends; callers that need only y pass two empty strings.
    const double x =
        indent + fm.horizontalAdvance(ToQ(before)) + fm.horizontalAdvance(ToQ(word)) / 2;
    return QPoint(int(x), d * w_->State().LineHeight + w_->State().LineHeight / 2);
  }

  void Click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Panel().TextBoxMouseDown(box_, Qt::LeftButton, mods, p);
  }

  std::unique_ptr<TfmMainQFB> w_;
  TMessageTextBox* box_ = nullptr;
  std::vector<std::string> opened_;
  std::vector<QString> viewers_;
};

TEST_F(PanelLinks, HitTestingFindsTheLinkUnderThePointer) {
  const TEnrContDisc& m = Message();
  // The first line has 14 characters and its break counts for 2, which makes 16; "Voir " adds 5,
  // so the link starts at 21.
  EXPECT_EQ(m.Links[0].Start, 16 + 5);  // "Premiere ligne" and its break, then "Voir "
  EXPECT_EQ(m.Texts[2].Kind, 0);

  EXPECT_EQ(Panel().LinkAt(box_, At(1, "Voir ", "ce lien").x(), At(1, "", "").y(), false), 0);
  EXPECT_EQ(
      Panel().LinkAt(box_, At(1, "Voir ce lien puis ", "celui-ci").x(), At(1, "", "").y(), false),
      1);
  EXPECT_EQ(Panel().LinkAt(box_, At(1, "Voir ce lien puis celui-ci et ", "la photo").x(),
                           At(1, "", "").y(), false),
            2);
  // Beside the links: plain words, past the end of the line, other lines.
  EXPECT_EQ(Panel().LinkAt(box_, At(1, "Voir ce lien ", "puis").x(), At(1, "", "").y(), false), -1);
  // Still inside the box, which is 988 pixels wide, but well past the last word: the end of a line
  // must not count as its last character.
  EXPECT_EQ(Panel().LinkAt(box_, 900, At(1, "", "").y(), false), -1);
  EXPECT_EQ(Panel().LinkAt(box_, At(0, "", "Premi\xE8re").x(), At(0, "", "").y(), false), -1);
  EXPECT_EQ(Panel().LinkAt(box_, 10, 3 * w_->State().LineHeight + 1, false), -1);
  EXPECT_EQ(Panel().LinkAt(box_, 10, -1, false), -1);

  // A quotation line is tested 22 pixels further left than the pointer.
  const QPoint quoted = At(2, "Cit\xE9 ", "un courriel", 22);
  EXPECT_EQ(Panel().LinkAt(box_, quoted.x(), quoted.y(), false), 3);
  // This would be the middle of "un" if the line had no indent. Once 22 is taken off, the point
  // falls back on the plain word before the link.
  const QPoint unindented = At(2, "Cit\xE9 ", "un", 0);
  EXPECT_EQ(Panel().LinkAt(box_, unindented.x(), unindented.y(), false), -1);
  EXPECT_EQ(Panel().LinkAt(box_, 5, quoted.y(), false), -1);  // in the indent

  // Selecting marks the link's characters.
  EXPECT_EQ(Panel().LinkAt(box_, quoted.x(), quoted.y(), true), 3);
  EXPECT_EQ(box_->SelStart(), m.Links[3].Start);
  EXPECT_EQ(box_->SelLength(), 11);
  EXPECT_EQ(box_->Text().mid(box_->SelStart(), box_->SelLength()), QStringLiteral("un courriel"));
}

TEST_F(PanelLinks, ThePointerIsAHandOverALink) {
  Panel().TextBoxMouseMove(box_, At(1, "Voir ", "ce lien"));
  EXPECT_EQ(box_->cursor().shape(), Qt::PointingHandCursor);
  Panel().TextBoxMouseMove(box_, At(1, "Voir ce lien ", "puis"));
  EXPECT_EQ(box_->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(PanelLinks, AClickOpensWebAndMailAddressesAndPicturesInTheViewer) {
  Click(At(1, "Voir ", "ce lien"));
  Click(At(2, "Cit\xE9 ", "un courriel", 22));
  EXPECT_EQ(opened_,
            (std::vector<std::string>{"http://www.example.com/page", "mailto:x@example.com"}));

  // A script address is never handed to the system.
  opened_.clear();
  Click(At(1, "Voir ce lien puis ", "celui-ci"));
  EXPECT_TRUE(opened_.empty());
  // All 8 characters of "celui-ci" are selected, which shows that the click did find the link and
  // that only the opening was refused.
  EXPECT_EQ(box_->SelLength(), 8);  // still selected as a link

  // ".JPG" in capitals opens the viewer on a local sample; with Ctrl the
  // browser gets the address.
  const QPoint photo = At(1, "Voir ce lien puis celui-ci et ", "la photo");
  Click(photo);
  // The viewer may appear after the click has returned, so events are pumped until the hook has
  // recorded it.
  ASSERT_TRUE(test::PumpUntil([this] { return !viewers_.empty(); }));
  ASSERT_EQ(viewers_.size(), 1u);
  // 400x300 is the size of the sample pictures written by the fixture, so the viewer read a local
  // file rather than the address.
  EXPECT_EQ(viewers_[0], QStringLiteral("http://pics.test/Photo.JPG (400x300) (1/1)"));
  EXPECT_TRUE(opened_.empty());
  Click(photo, Qt::ControlModifier);
  EXPECT_EQ(opened_, (std::vector<std::string>{"http://pics.test/Photo.JPG"}));
  EXPECT_EQ(viewers_.size(), 1u);

  // Beside every link: the selection goes, nothing opens.
  Click(At(1, "Voir ce lien ", "puis"));
  EXPECT_EQ(box_->SelLength(), 0);
  // The one entry is the address from the Ctrl click above; the list is not cleared in between.
  EXPECT_EQ(opened_.size(), 1u);
  // Only the left button acts.
  Panel().TextBoxMouseDown(box_, Qt::RightButton, Qt::NoModifier, At(1, "Voir ", "ce lien"));
  EXPECT_EQ(opened_.size(), 1u);
  EXPECT_EQ(box_->SelLength(), 0);
  WaitForLoader(*w_);
}

}  // namespace
}  // namespace qfb
