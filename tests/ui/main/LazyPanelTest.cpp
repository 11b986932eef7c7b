// A long discussion in the message panel: blocks are built as they come near
// the view, yet search, copy and "go to message" reach every message, and
// the view does not jump when the blocks above it turn out taller or
// shorter than estimated.
#include <QCheckBox>
#include <QComboBox>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>

#include "ui/common/Flash.h"
#include "ui/common/QtText.h"
#include "ui/panel/PanelFixture.h"

namespace qfb {
namespace {

using test::Msg;

constexpr int kMessages = 1500;
constexpr int kFar = 1234;  // the one message that says "Zanzibar"

// Paragraphs whose wrapped height the estimate gets wrong: narrow letters
// take fewer lines than an average text, wide ones more.
std::string Body(int n) {
  if (n == kFar) return "Rendez-vous \xE0 Zanzibar pour la sortie photo.";
  switch (n % 3) {
    case 0: return std::string(180 + n % 50, 'i');
    case 1: return "Court.";
    default: return std::string(120 + n % 40, 'W') + " " + std::string(60, 'M');
  }
}

class LazyPanel : public test::PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    std::vector<test::TMessageLines> messages;
    for (int n = 0; n < kMessages; ++n)
      messages.push_back(Msg("Membre" + std::to_string(n % 7), n, Body(n)));
    SetMessages(messages);
  }

  static int BuiltCount(TPanelContent& c) {
    int n = 0;
    for (int i = 0; i < c.MessageCount(); ++i) n += c.Built(i);
    return n;
  }
  // Where message i's block starts in the viewport.
  static int ViewY(TfmMainQFB& w, int i) {
    const QWidget* label = Content(w).AuthorLabel(i);
    if (!label) return -100000;
    return label->mapTo(w.ForumPage(0).MessPanel()->viewport(), QPoint(0, 0)).y();
  }
};

TEST_F(LazyPanel, OnlyTheBlocksNearTheViewAreBuiltAndSearchReachesAFarOne) {
  FlashStepMs() = 0;
  auto w = Open();
  QCoreApplication::processEvents();
  TForumPage& fp = w->ForumPage(0);
  ASSERT_NE(w->CurrentDiscussion(), nullptr);
  ASSERT_EQ(w->CurrentDiscussion()->Messages.size(), size_t{kMessages});
  TPanelContent& c = Content(*w);
  EXPECT_LT(BuiltCount(c), 100);
  EXPECT_FALSE(c.Built(kFar));

  // Search in the messages' text: found, made current, built and in view.
  w->findChild<QToolButton*>(QStringLiteral("btRechDansMess"))->click();
  w->findChild<QCheckBox*>(QStringLiteral("cbRechTexte"))->setChecked(true);
  w->findChild<QComboBox*>(QStringLiteral("cbRech"))->setEditText(QStringLiteral("zanzibar"));
  w->findChild<QToolButton*>(QStringLiteral("btRechSuiv"))->click();
  EXPECT_EQ(fp.CurrentMessRow(), kFar + 1);
  ASSERT_TRUE(c.Built(kFar));
  const TMessageTextBox* text = c.TextBox(kFar);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->SelStart(), 14);  // where the match was shown
  QCoreApplication::processEvents();
  EXPECT_TRUE(text->isVisible());
  const int y = ViewY(*w, kFar);
  EXPECT_GE(y, 0);
  EXPECT_LT(y, fp.MessPanel()->viewport()->height());

  // Copying the whole discussion takes every message, built or not.
  w->findChild<QComboBox*>(QStringLiteral("cbCopierPP"))->setCurrentIndex(1);
  for (const char* part : {"cbCopierPPTitre", "cbCopierPPAuteurDate", "cbCopierPPTexte"})
    w->findChild<QCheckBox*>(QLatin1String(part))->setChecked(true);
  const QString copied = ToQ(w->BuildCopyText());
  EXPECT_TRUE(copied.contains(QStringLiteral("Zanzibar")));
  EXPECT_TRUE(copied.contains(QStringLiteral("Membre6")));
  EXPECT_TRUE(copied.contains(ToQ(Body(kMessages - 1))));
  EXPECT_LT(BuiltCount(c), 300);
}

TEST_F(LazyPanel, GoingToAMessageShowsItAtTheTopAndItStaysThere) {
  auto w = Open();
  QCoreApplication::processEvents();
  TForumPage& fp = w->ForumPage(0);
  QScrollBar* bar = fp.MessPanel()->verticalScrollBar();
  for (int row : {900, 40, 1400}) {
    fp.MessGrid()->selectRow(row);  // the grid's row change scrolls the panel
    QCoreApplication::processEvents();
    fp.MessPanel()->viewport()->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(ViewY(*w, row), 0) << row;
    EXPECT_EQ(bar->value(), w->CurrentDiscussion()->Messages[static_cast<size_t>(row)]->PanelTop)
        << row;
  }
}

// Scrolling up builds the blocks above with their real heights: the message
// at the top of the view stays where it was.
TEST_F(LazyPanel, ScrollingUpOverBlocksOfWrongEstimatesDoesNotMoveTheView) {
  auto w = Open();
  QCoreApplication::processEvents();
  TForumPage& fp = w->ForumPage(0);
  TPanelContent& c = Content(*w);
  fp.MessPanel()->ScrollToMessage(1300);
  QCoreApplication::processEvents();
  QScrollBar* bar = fp.MessPanel()->verticalScrollBar();
  int corrected = 0;
  for (int step = 0; step < 40; ++step) {
    const int target = bar->value() - bar->pageStep();
    // The message at the top once there, by the heights known before.
    const int top = c.BlockAt(target);
    const int offset = target - c.Top(top);
    const bool estimated = !c.Built(top - 1);
    bar->setValue(target);
    QCoreApplication::processEvents();
    EXPECT_EQ(ViewY(*w, top), -offset) << "step " << step << ", message " << top;
    if (estimated && bar->value() != target) ++corrected;
  }
  // The estimates were wrong, and the view followed the corrections.
  EXPECT_GT(corrected, 0);
}

}  // namespace
}  // namespace qfb
