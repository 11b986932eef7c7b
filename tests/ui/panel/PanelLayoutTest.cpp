// The blocks of the message panel: where each control goes, what is left out,
// and scrolling to a message far down a long discussion.
#include <QFontMetrics>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>

#include "image/ImageGeometry.h"
#include "PanelFixture.h"
#include "ui/common/QtText.h"
#include "ui/main/ForumPage.h"

namespace qfb {
namespace {

using test::Msg;

// Opens the whole reader on a sample discussion and checks, to the pixel, where the message panel
// puts its controls. SetMessages writes the page to disk and must come before Open, whose
// selection in the tree loads it. The tests then compare two views of one layout: widget
// positions, brought to the content's coordinates by InPanel, and the values left on the records,
// such as PanelTop, FirstLine and LastLine. Expected positions are mostly worked out from the page
// width, the line height and the neighbouring control.
class PanelLayout : public test::PanelFixture {};

// Holds no line break, so more than one display line can only come from wrapping. Accented letters
// are written as Latin-1 bytes.
const std::string kLongText =
    "Je reviens sur la question de la mise au point en basse lumi\xE8re : avec l'objectif "
    "ouvert \xE0 fond, le bo\xEEtier h\xE9site longtemps, surtout sur les sujets peu "
    "contrast\xE9s, et il faut souvent s'y reprendre \xE0 plusieurs fois avant que la "
    "confirmation s'allume dans le viseur, ce qui est g\xEAnant pour la photo de rue.";

TEST_F(PanelLayout, BlocksFollowEachOtherWithTheirControls) {
  test::TMessageLines noText = Msg("Bob le photographe", 2, "");
  // An attachment gives the message a picture while its body stays empty, which yields a block
  // with a picture box and no text box.
  noText.Attach1 = "http://pics.test/a1.jpg";
  noText.Label1 = "a1.jpg";
  SetMessages(
      {Msg("Alice", 1, "Bonjour<br />Deuxi\xE8me ligne"), noText, Msg("Chlo\xE9", 3, kLongText)});
  auto w = Open();
  const TEnrDisc* d = w->CurrentDiscussion();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->Messages.size(), 3u);
  TPanelContent& c = Content(*w);
  const int W = w->ForumPage(0).width();
  const int H = w->State().LineHeight;
  ASSERT_EQ(H, 13);
  const QFontMetrics fm(w->font());

  for (int i = 0; i < 3; ++i) {
    const TEnrContDisc& m = *d->Messages[static_cast<size_t>(i)];
    SCOPED_TRACE(i);
    const QWidget* author = c.FindControl(QStringLiteral("stAuteur%1").arg(i));
    const QWidget* title = c.FindControl(QStringLiteral("stTitre%1").arg(i));
    ASSERT_TRUE(author && title);
    const QPoint a = InPanel(*w, author);
    // The first block starts at 0 although its author label sits at 8; for later blocks PanelTop
    // is the label's own y.
    EXPECT_EQ(m.PanelTop, i == 0 ? 0 : a.y());
    EXPECT_EQ(a.x(), W - 140 - AuthorLabelOffset(fm.horizontalAdvance(ToQ(m.Author))));
    EXPECT_EQ(InPanel(*w, c.DateLabel(i)), QPoint(W - 135, a.y()));
    // With a page 1024 wide, the title bar runs from x 8 for 988 pixels, and the date starts at
    // 889.
    EXPECT_EQ(QRect(InPanel(*w, title), title->size()),
              QRect(8, a.y() + author->height(), W - 36, H));
  }
  EXPECT_EQ(InPanel(*w, c.AuthorLabel(0)).y(), 8);
  // A longer name starts further left.
  EXPECT_LT(InPanel(*w, c.AuthorLabel(1)).x(), InPanel(*w, c.AuthorLabel(0)).x());

  // Two short lines: two display lines, each segment on its own.
  const TMessageTextBox* t0 = c.TextBox(0);
  ASSERT_NE(t0, nullptr);
  EXPECT_EQ(t0, c.FindControl(QStringLiteral("mmTexte0")));
  EXPECT_EQ(InPanel(*w, t0), QPoint(8, InPanel(*w, c.TitleBar(0)).y() + H));
  EXPECT_EQ(t0->size(), QSize(W - 36, 2 * H));
  EXPECT_EQ(d->Messages[0]->Texts[1].FirstLine, 1);
  EXPECT_EQ(d->Messages[0]->Texts[1].LastLine, 1);
  // The separator 4 pixels below the text, the next block 4 below its top.
  ASSERT_NE(c.Separator(0), nullptr);
  const QPoint s0 = InPanel(*w, c.Separator(0));
  EXPECT_EQ(QRect(s0, c.Separator(0)->size()),
            QRect(4, InPanel(*w, t0).y() + t0->height() + 4, W - 30, 8));
  // If the text ends at y, the separator covers y + 4 to y + 12 and the next block begins at y +
  // 8, halfway down it.
  EXPECT_EQ(d->Messages[1]->PanelTop, s0.y() + 4);

  // No text: no text box, the pictures right under the title bar.
  EXPECT_EQ(c.TextBox(1), nullptr);
  EXPECT_EQ(c.FindControl(QStringLiteral("mmTexte1")), nullptr);
  ASSERT_NE(c.PictureBox(1), nullptr);
  EXPECT_EQ(InPanel(*w, c.PictureBox(1)), QPoint(8, InPanel(*w, c.TitleBar(1)).y() + H));
  EXPECT_EQ(c.PictureBox(1)->size(), QSize(220, 220));

  // One long segment wraps: the box counts display lines, not segments.
  const TMessageTextBox* t2 = c.TextBox(2);
  ASSERT_NE(t2, nullptr);
  const TEnrTexte& seg = d->Messages[2]->Texts[0];
  EXPECT_GT(seg.LastLine, 0);
  // LastLine is inclusive and counted from 0, so the number of lines is one more. This holds here
  // because the message has a single segment.
  EXPECT_EQ(t2->DisplayLineCount(), seg.LastLine + 1);
  EXPECT_EQ(t2->height(), (seg.LastLine + 1) * H);

  // Every message but the last has a separator.
  EXPECT_NE(c.Separator(1), nullptr);
  EXPECT_EQ(c.Separator(2), nullptr);
  EXPECT_EQ(c.height(), InPanel(*w, t2).y() + t2->height() + 4);
  // The second message has a picture, so a loader may still be at work; it has to end before the
  // window is destroyed.
  WaitForLoader(*w);
}

TEST_F(PanelLayout, OneMessageHasNoSeparatorAndNoPicturesWithoutTheSetting) {
  test::TMessageLines m = Msg("Alice", 1, "<img src=\"http://pics.test/p.jpg\" />");
  m.Attach1 = "http://pics.test/a.jpg";
  SetMessages({m}, "lAffImg=0\r\n");
  auto w = Open();
  ASSERT_NE(w->CurrentDiscussion(), nullptr);
  // The setting affects display only: the inline picture and the attached one are both still on
  // the record, yet no box is made and no loader starts.
  EXPECT_EQ(w->CurrentDiscussion()->Messages[0]->Images.size(), 2u);
  TPanelContent& c = Content(*w);
  EXPECT_EQ(c.MessageCount(), 1);
  EXPECT_EQ(c.Separator(0), nullptr);
  EXPECT_EQ(c.PictureBox(0), nullptr);
  EXPECT_EQ(c.findChild<TPictureBox*>(), nullptr);
  EXPECT_EQ(w->Pictures().Loader(), nullptr);
}

TEST_F(PanelLayout, PictureBoxesWrapTheirCells) {
  SetMessages({Msg("Alice", 1, "Bonjour")});
  auto w = Open();
  ASSERT_EQ(w->ForumPage(0).width(), 1024);  // 988 pixels for the pictures
  QWidget box;
  // Cells are 220 pixels square and 988 / 220 leaves room for 4 in a row, hence a width of 880.
  // Twelve pictures take 3 rows (660), four exactly fill one, and a fifth opens a second (440).
  w->ForumPage(0).MessPanel()->SizeImageBox(&box, 12);
  EXPECT_EQ(box.size(), QSize(880, 660));
  w->ForumPage(0).MessPanel()->SizeImageBox(&box, 4);
  EXPECT_EQ(box.size(), QSize(880, 220));
  w->ForumPage(0).MessPanel()->SizeImageBox(&box, 5);
  EXPECT_EQ(box.size(), QSize(880, 440));
}

TEST_F(PanelLayout, ReopeningReplacesTheBlocks) {
  SetMessages({Msg("Alice", 1, "Un"), Msg("Bob", 2, "Deux")});
  auto w = Open();
  // A QPointer becomes null when its object is deleted, so this proves that the old content is
  // gone by the time OpenDiscussion returns. References into it must be fetched again.
  QPointer<TPanelContent> first = w->ForumPage(0).MessPanel()->Content();
  ASSERT_TRUE(first);
  // This only rewrites the sample file; the panel keeps its old blocks until the discussion is
  // opened again.
  SetMessages({Msg("Chlo\xE9", 1, "Trois")});
  w->OpenDiscussion(1);
  EXPECT_TRUE(first.isNull());
  TPanelContent& c = Content(*w);
  EXPECT_EQ(c.MessageCount(), 1);
  EXPECT_EQ(c.AuthorLabel(0)->Text(), QStringLiteral("Chloé"));
  EXPECT_EQ(c.FindControl(QStringLiteral("stAuteur1")), nullptr);
}

TEST_F(PanelLayout, ScrollsToAMessageFarBeyond32767Pixels) {
  std::vector<test::TMessageLines> messages;
  // Each message gets its own second, up to 10:16:39 for n = 999, so sorting by date keeps them in
  // this order.
  for (int n = 0; n < 1000; ++n)
    messages.push_back(Msg("Membre" + std::to_string(n % 7), n, "Texte"));
  SetMessages(messages);
  auto w = Open();
  TForumPage& fp = w->ForumPage(0);
  const TEnrDisc* d = w->CurrentDiscussion();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->Messages.size(), 1000u);
  const int top = d->Messages.back()->PanelTop;
  // Guards the premise of the test: the last block must really lie beyond 32767 for the scroll to
  // prove anything.
  ASSERT_GT(top, 40000);
  fp.MessGrid()->selectRow(999);  // the grid's row change scrolls the panel
  // A scroll bar stops at its maximum, so a last block shorter than the view cannot be brought to
  // the top; the smaller of the two values is expected.
  EXPECT_EQ(fp.MessPanel()->verticalScrollBar()->value(),
            std::min(top, fp.MessPanel()->verticalScrollBar()->maximum()));
  const QWidget* label = Content(*w).AuthorLabel(999);
  QCoreApplication::processEvents();
  EXPECT_TRUE(label->isVisible());
  const int y = label->mapTo(fp.MessPanel()->viewport(), QPoint(0, 0)).y();
  EXPECT_GE(y, 0);
  EXPECT_LT(y, fp.MessPanel()->viewport()->height());
}

}  // namespace
}  // namespace qfb
