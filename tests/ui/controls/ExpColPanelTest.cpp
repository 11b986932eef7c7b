/*
 * Tests a panel that folds down to a 9-pixel strip and unfolds to a reference size, with an arrow
 * glyph on the strip's button. The free-standing tests check the glyphs and the defaults on their
 * own. The fixture tests drive a top panel laid out in a shown host window, by click, by toggle or
 * by property. They read size, child visibility and glyph straight after each call, with no event
 * loop in between, so folding has to be complete when the call returns. Two lists collect the
 * signals, so a missing or repeated one shows up in their sizes.
 */
#include "ui/controls/ExpColPanel.h"

#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace qfb {
namespace {

using P = TExpColPanel;

// The glyph as 5 strings, '#' where the arrow colour is.
std::vector<std::string> Pattern(const QImage& img, QColor arrows) {
  std::vector<std::string> rows;
  for (int y = 0; y < img.height(); ++y) {
    std::string row;
    // Only an exact colour match counts, so a blended or smoothed pixel would read as '.' and fail
    // the comparison.
    for (int x = 0; x < img.width(); ++x) row += img.pixelColor(x, y) == arrows ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

using Rows = std::vector<std::string>;
const Rows kUp = {"..#..", ".###.", "#####", "..#..", "..#.."};
const Rows kDown = {"..#..", "..#..", "#####", ".###.", "..#.."};
const Rows kLeft = {"..#..", ".##..", "#####", ".##..", "..#.."};
const Rows kRight = {"..#..", "..##.", "#####", "..##.", "..#.."};
const Rows kCross = {"..#..", "..#..", "#####", "..#..", "..#.."};

// Glyphs depend on alignment and state together: an unfolded top panel and a folded bottom one
// both point up. Alignments without a side to fold to give the cross in either state.
TEST(ExpColPanelArrows, BarPointsWhereTheNextClickMoves) {
  struct {
    P::TAlign align;
    P::TPanelState state;
    const Rows& rows;
  } cases[] = {
      {P::alTop, P::psExpanded, kUp},      {P::alTop, P::psCollapsed, kDown},
      {P::alBottom, P::psExpanded, kDown}, {P::alBottom, P::psCollapsed, kUp},
      {P::alLeft, P::psExpanded, kLeft},   {P::alLeft, P::psCollapsed, kRight},
      {P::alRight, P::psExpanded, kRight}, {P::alRight, P::psCollapsed, kLeft},
      {P::alNone, P::psExpanded, kCross},  {P::alClient, P::psCollapsed, kCross},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.align << "/" << c.state);
    const QImage img = P::ArrowGlyph(c.align, c.state, Qt::blue, QColor(212, 208, 200));
    ASSERT_EQ(img.size(), QSize(5, 5));
    EXPECT_EQ(Pattern(img, Qt::blue), c.rows);
    // The corner is '.' in every pattern, so it must hold the background colour passed in.
    EXPECT_EQ(img.pixelColor(0, 0), QColor(212, 208, 200));
  }
}

// The layout has no margins and the host is 400 wide, which is where the 400-pixel bevel widths
// come from. The panel belongs to the host and the labels to the panel, so the raw pointers need
// no delete.
class ExpColPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host.resize(400, 300);
    auto* layout = new QVBoxLayout(&Host);
    layout->setContentsMargins(0, 0, 0, 0);
    Panel = new TExpColPanel(&Host);
    Panel->SetAlign(P::alTop);
    Panel->SetLargHautRef(140);
    Shown = new QLabel("visible", Panel);
    Hidden = new QLabel("hidden", Panel);
    // An explicit hide survives the show of the host, so this label starts hidden while its
    // sibling is visible.
    Hidden->hide();
    layout->addWidget(Panel);
    // Takes the height the panel leaves over: 160 of 300 when unfolded, 291 when folded.
    layout->addStretch();
    QObject::connect(Panel, &P::OnCollapsed, [this](QObject* s) { Collapsed.push_back(s); });
    QObject::connect(Panel, &P::OnExpanded, [this](QObject* s) { Expanded.push_back(s); });
    Host.show();
  }

  QWidget Host;
  TExpColPanel* Panel = nullptr;
  QLabel* Shown = nullptr;
  QLabel* Hidden = nullptr;
  std::vector<QObject*> Collapsed, Expanded;
};

TEST_F(ExpColPanelTest, ClickFoldsAndUnfoldsATopPanel) {
  ASSERT_EQ(Panel->height(), 140);
  EXPECT_EQ(Pattern(Panel->Glyph(), Qt::blue), kUp);
  // The strip lies along the bottom edge of a top panel: 140 - 9 = 131.
  EXPECT_EQ(Panel->Button()->geometry(), QRect(0, 131, 9, 9));
  EXPECT_EQ(Panel->Bevel()->geometry(), QRect(0, 131, 400, 9));
  EXPECT_EQ(Panel->Button()->cursor().shape(), Qt::PointingHandCursor);

  Panel->Button()->click();
  EXPECT_EQ(Panel->PanelState(), P::psCollapsed);
  EXPECT_EQ(Panel->height(), 9);
  // isHidden() reads the widget's own flag, whatever its ancestors do, so it shows what folding
  // did to each child.
  EXPECT_TRUE(Shown->isHidden());
  EXPECT_TRUE(Hidden->isHidden());
  // The button and the bevel are children too, but must survive folding, or nothing would be left
  // to click.
  EXPECT_FALSE(Panel->Button()->isHidden());
  EXPECT_FALSE(Panel->Bevel()->isHidden());
  // The strip is now the whole panel, so its offset is 9 - 9 = 0.
  EXPECT_EQ(Panel->Button()->pos(), QPoint(0, 0));
  EXPECT_EQ(Pattern(Panel->Glyph(), Qt::blue), kDown);
  EXPECT_EQ(Collapsed, std::vector<QObject*>{Panel});
  EXPECT_TRUE(Expanded.empty());

  Panel->Button()->click();
  EXPECT_EQ(Panel->PanelState(), P::psExpanded);
  EXPECT_EQ(Panel->height(), 140);
  EXPECT_FALSE(Shown->isHidden());
  EXPECT_FALSE(Hidden->isHidden());  // shown again, also when hidden before
  EXPECT_EQ(Pattern(Panel->Glyph(), Qt::blue), kUp);
  EXPECT_EQ(Expanded, std::vector<QObject*>{Panel});
  EXPECT_EQ(Collapsed.size(), 1u);
}

TEST_F(ExpColPanelTest, OwnerCanRehideAChildWhenExpandedAndKeepOthersOut) {
  // The signal has to come after the children are shown again, otherwise this hide would be undone
  // by the unfolding.
  QObject::connect(Panel, &P::OnExpanded, [this] { Hidden->hide(); });
  auto* managed = new QLabel("managed", Panel);
  managed->show();
  // From here on folding leaves this label's visibility alone, so it stays shown even on the
  // folded panel.
  P::KeepOutOfFolding(managed);
  Panel->TogglePanel();
  EXPECT_FALSE(managed->isHidden());
  Panel->TogglePanel();
  EXPECT_TRUE(Hidden->isHidden());
  EXPECT_FALSE(Shown->isHidden());
}

TEST_F(ExpColPanelTest, RefSizeSetWhileFoldedWaitsForTheNextUnfolding) {
  Panel->TogglePanel();
  Panel->SetLargHautRef(250);
  // The new size is only stored: applying it now would open the panel while its state still says
  // folded.
  EXPECT_EQ(Panel->height(), 9);
  EXPECT_EQ(Panel->PanelState(), P::psCollapsed);
  Panel->TogglePanel();
  EXPECT_EQ(Panel->height(), 250);
  // While unfolded a new reference size applies at once.
  Panel->setProperty("_LargHautRef", 180);
  EXPECT_EQ(Panel->height(), 180);
}

TEST_F(ExpColPanelTest, PanelStateRunsTheToggleOnlyOnChange) {
  // Setting the state it already has succeeds as a property write, but must neither toggle nor
  // signal.
  EXPECT_TRUE(Panel->setProperty("_PanelState", QVariant::fromValue(P::psExpanded)));
  EXPECT_TRUE(Collapsed.empty());
  EXPECT_TRUE(Expanded.empty());
  EXPECT_EQ(Panel->height(), 140);

  Panel->SetPanelState(P::psCollapsed);
  EXPECT_EQ(Collapsed.size(), 1u);
  EXPECT_EQ(Panel->height(), 9);
  // A second identical request must not act as a toggle, which would unfold the panel again.
  Panel->SetPanelState(P::psCollapsed);
  EXPECT_EQ(Collapsed.size(), 1u);
  EXPECT_TRUE(Expanded.empty());
}

TEST_F(ExpColPanelTest, ArrowsColorRedrawsTheButtonAtOnce) {
  Panel->setProperty("_ArrowsColor", QColor(Qt::red));
  EXPECT_EQ(Panel->ArrowsColor(), QColor(Qt::red));
  EXPECT_EQ(Pattern(Panel->Glyph(), Qt::red), kUp);
  const QImage button = Panel->Button()->grab().toImage();
  // The glyph sits in the middle of the 9 x 9 button: its centre is (4, 4).
  EXPECT_EQ(button.pixelColor(4, 4), QColor(Qt::red));
  EXPECT_EQ(button.pixelColor(4, 3), QColor(Qt::red));  // the up bar
  // The 5 x 5 glyph starts at (2, 2) in the button, so this is glyph pixel (1, 3): '.' in the up
  // arrow but '#' in the down arrow. It is the pixel that tells the two apart.
  EXPECT_NE(button.pixelColor(3, 5), QColor(Qt::red));
}

TEST_F(ExpColPanelTest, PartsFollowTheAlignment) {
  // The strip sits on the edge facing away from the side the panel is aligned to, and the contents
  // margin on that edge keeps 9 pixels clear for it. For a left panel it starts at 400 - 9 = 391.
  struct {
    P::TAlign align;
    QRect bevel;
    QPoint button;
    QMargins margins;
  } cases[] = {
      {P::alTop, {0, 131, 400, 9}, {0, 131}, {0, 0, 0, 9}},
      {P::alBottom, {0, 0, 400, 9}, {0, 0}, {0, 9, 0, 0}},
      {P::alLeft, {391, 0, 9, 140}, {391, 0}, {0, 0, 9, 0}},
      {P::alRight, {0, 0, 9, 140}, {0, 0}, {9, 0, 0, 0}},
  };
  // Out of the layout and at a fixed size, the panel keeps 400 x 140 for each alignment, so only
  // the parts move.
  Host.layout()->removeWidget(Panel);
  Panel->setFixedSize(400, 140);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.align);
    Panel->SetAlign(c.align);
    EXPECT_EQ(Panel->Bevel()->geometry(), c.bevel);
    EXPECT_EQ(Panel->Button()->pos(), c.button);
    EXPECT_EQ(Panel->contentsMargins(), c.margins);
  }
}

TEST(ExpColPanelDefaults, StartsUnfoldedBlueAt200AndFoldsWidthWhenLeft) {
  TExpColPanel panel;
  EXPECT_EQ(panel.LargHautRef(), 200);
  EXPECT_EQ(panel.PanelState(), P::psExpanded);
  EXPECT_EQ(panel.ArrowsColor(), QColor(Qt::blue));
  EXPECT_EQ(panel.frameShape(), QFrame::NoFrame);
  // The width of 120 differs from the reference size on purpose: unfolding must bring back 200,
  // not the width the panel had before.
  panel.resize(120, 300);
  panel.SetAlign(P::alLeft);
  panel.TogglePanel();
  EXPECT_EQ(panel.width(), 9);
  // A left panel folds its width only, so the height stays as it was set.
  EXPECT_EQ(panel.height(), 300);
  EXPECT_EQ(Pattern(panel.Glyph(), Qt::blue), kRight);
  panel.TogglePanel();
  EXPECT_EQ(panel.width(), 200);
  EXPECT_EQ(Pattern(panel.Glyph(), Qt::blue), kLeft);
}

}  // namespace
}  // namespace qfb
