// The message panel on its own, without a window: the blocks it builds for
// a discussion, its gauge, and what a click on a link reports.
#include <gtest/gtest.h>
#include <QFontMetricsF>
#include <memory>
#include <string>
#include <vector>

#include "forum/Records.h"
#include "net/FetchPage.h"
#include "settings/MainState.h"
#include "support/TempDir.h"
#include "ui/common/QtText.h"
#include "ui/main/MessagePanel.h"
#include "ui/main/PanelContent.h"

namespace qfb {
namespace {

// Exercises a TMessagePanel whose parent is a bare widget, so no main window or sample page is
// involved. Tests fill a TEnrDisc by hand with NewMessage, pass it to Build, then read the result
// in two places: the widgets reached through Content(), and the PanelTop values found on the
// messages afterwards. RecordingGauge turns each progress call into a string, so that a single
// comparison covers the calls, their arguments and their order. The click test skips the mouse and
// calls the panel's handler directly, collecting what its two signals carry.
class RecordingGauge final : public IProgressSink {
 public:
  void StartProgress(TColour, std::int64_t maximum, bool) override {
    Calls.push_back("start " + std::to_string(maximum));
  }
  void StepProgress(std::int64_t position) override {
    Calls.push_back("step " + std::to_string(position));
  }
  void HideProgress() override { Calls.push_back("hide"); }
  std::vector<std::string> Calls;
};

std::unique_ptr<TEnrContDisc> NewMessage(const std::string& text, int pictures) {
  auto m = std::make_unique<TEnrContDisc>();
  m->Author = "Alice";
  m->Title = "Sujet";
  m->PostDate = 39429.5;
  // Empty text adds no segment at all, which leaves Texts empty; that is what makes a message
  // without a text box.
  if (!text.empty()) m->Texts.push_back({kTextPlain, text});
  for (int k = 0; k < pictures; ++k)
    m->Images.push_back({kImageAttached, kImagePlaceholder, "http://pics.test/p.jpg", "p.jpg"});
  return m;
}

class MessagePanelAlone : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = std::make_unique<TMainState>(dir_.path());
    // No layout manages the panel, so both sizes are set by hand, and before any Build places
    // controls by them.
    page_.resize(1024, 600);
    panel_ = new TMessagePanel(&page_, *state_);
    panel_->resize(page_.size());
  }

  test::TempDir dir_;
  std::unique_ptr<TMainState> state_;
  // Declared after state_ because members are destroyed in reverse order: the page deletes its
  // child panel while the state given to that panel still exists.
  QWidget page_;
  TMessagePanel* panel_ = nullptr;  // the page's
};

TEST_F(MessagePanelAlone, OneBlockPerMessageWhatItHoldsAndTheGauge) {
  TEnrDisc disc;
  disc.Messages.push_back(NewMessage("Premier", 0));
  disc.Messages.push_back(NewMessage("Deux photos", 2));
  disc.Messages.push_back(NewMessage("", 1));
  RecordingGauge gauge;
  panel_->Build(disc, "9", &gauge);

  TPanelContent* c = panel_->Content();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Disc, &disc);
  EXPECT_EQ(c->ForumCode, "9");
  ASSERT_EQ(c->MessageCount(), 3);
  // One row per message: its index, then whether a text box, a picture box and a separator must
  // exist. The last message has no separator, since no block follows it.
  struct Case {
    int i;
    bool text, pictures, separator;
  };
  for (const Case& e :
       {Case{0, true, false, true}, Case{1, true, true, true}, Case{2, false, true, false}}) {
    EXPECT_NE(c->AuthorLabel(e.i), nullptr) << e.i;
    EXPECT_NE(c->TitleBar(e.i), nullptr) << e.i;
    EXPECT_EQ(c->TextBox(e.i) != nullptr, e.text) << e.i;
    EXPECT_EQ(c->PictureBox(e.i) != nullptr, e.pictures) << e.i;
    EXPECT_EQ(c->Separator(e.i) != nullptr, e.separator) << e.i;
  }
  EXPECT_GT(disc.Messages[1]->PanelTop, 0);
  EXPECT_GT(disc.Messages[2]->PanelTop, disc.Messages[1]->PanelTop);
  // The maximum is the last index, not the count: three messages give "start 2", then steps 0 to
  // 2.
  EXPECT_EQ(gauge.Calls,
            (std::vector<std::string>{"start 2", "step 0", "step 1", "step 2", "hide"}));

  // Without pictures shown, no picture box; Clear empties the panel.
  state_->Params.AffImg = false;
  // A null gauge is accepted. Content() is fetched again after this second Build instead of
  // reusing c, because a rebuild replaces the blocks.
  panel_->Build(disc, "9", nullptr);
  ASSERT_NE(panel_->Content(), nullptr);
  EXPECT_EQ(panel_->Content()->PictureBox(1), nullptr);
  panel_->Clear();
  EXPECT_EQ(panel_->Content(), nullptr);
}

// A picture's address clicked without Ctrl asks for the viewer; anything
// else, the picture with Ctrl included, is an address to open.
TEST_F(MessagePanelAlone, AClickOnALinkReportsWhatToDo) {
  TEnrDisc disc;
  disc.Messages.push_back(NewMessage("photo site", 0));
  // Start, length and address: characters 0 to 4 are "photo", 6 to 9 are "site", and the space at
  // 5 belongs to neither link.
  disc.Messages[0]->Links = {{0, 5, "http://pics.test/a.JPG"}, {6, 4, "http://www.example.com/"}};
  panel_->Build(disc, "9", nullptr);
  TMessageTextBox* box = panel_->Content()->TextBox(0);
  ASSERT_NE(box, nullptr);
  std::vector<std::string> viewed, opened;
  QObject::connect(panel_, &TMessagePanel::PictureLinkClicked,
                   [&](const std::string& url, int message) {
                     viewed.push_back(url + " " + std::to_string(message));
                   });
  QObject::connect(panel_, &TMessagePanel::LinkClicked,
                   [&](const std::string& url) { opened.push_back(url); });

  const QFontMetricsF fm(box->TextFont());
  const int y = state_->LineHeight / 2;
  // Two pixels past the width of the preceding text falls inside the next character. With all of
  // "photo site" before it, the point lies beyond the last character and so on no link.
  const auto at = [&](const char* before) {
    return QPoint(int(fm.horizontalAdvance(ToQ(before)) + 2), y);
  };
  struct Case {
    const char* before;
    Qt::KeyboardModifiers modifiers;
    std::vector<std::string> viewed, opened;
  };
  const std::vector<Case> cases = {
      {"", Qt::NoModifier, {"http://pics.test/a.JPG 0"}, {}},
      {"", Qt::ControlModifier, {}, {"http://pics.test/a.JPG"}},
      {"photo ", Qt::NoModifier, {}, {"http://www.example.com/"}},
      {"photo site", Qt::NoModifier, {}, {}},  // past the text
  };
  for (const Case& c : cases) {
    viewed.clear();
    opened.clear();
    panel_->TextBoxMouseDown(box, Qt::LeftButton, c.modifiers, at(c.before));
    EXPECT_EQ(viewed, c.viewed) << c.before;
    EXPECT_EQ(opened, c.opened) << c.before;
  }
  // Other buttons do nothing.
  viewed.clear();
  // The point is over the picture link, where the left button does report, so only the button can
  // explain the silence.
  panel_->TextBoxMouseDown(box, Qt::RightButton, Qt::NoModifier, at(""));
  EXPECT_TRUE(viewed.empty());
}

}  // namespace
}  // namespace qfb
