#pragma once
// A reader in local mode whose one discussion is made of the messages a test
// gives: the board and topic samples and the four sample pictures are written
// into a temporary program folder.
#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "ui/Pump.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MainWindow.h"
#include "forum/ForumPages.h"
#include "image/JpegCodec.h"
#include "net/FetchPage.h"
#include "settings/MainState.h"
#include "support/ForumSite.h"
#include "support/TempDir.h"
#include "ui/common/Dialogs.h"
#include "ui/common/OpenUrl.h"
#include "ui/main/ImageLoader.h"
#include "ui/main/DiscPictures.h"
#include "ui/main/ImageViewer.h"
#include "ui/main/MessagePanel.h"

namespace qfb::test {

// A w x h JPEG of a plain colour.
inline std::string JpegBytes(int w, int h, std::uint32_t colour = 0x3080C0) {
  std::vector<std::uint32_t> px(static_cast<size_t>(w) * static_cast<size_t>(h), colour);
  std::string out;
  EXPECT_TRUE(EncodeJpegData(w, h, px.data(), 80, out));
  return out;
}

// The same picture whose header announces height x width.
inline std::string WithFrameSize(std::string jpeg, unsigned height, unsigned width) {
  for (size_t i = 0; i + 9 < jpeg.size(); ++i)
    if (static_cast<unsigned char>(jpeg[i]) == 0xFF &&
        static_cast<unsigned char>(jpeg[i + 1]) == 0xC0) {
      jpeg[i + 5] = static_cast<char>(height >> 8);
      jpeg[i + 6] = static_cast<char>(height & 0xFF);
      jpeg[i + 7] = static_cast<char>(width >> 8);
      jpeg[i + 8] = static_cast<char>(width & 0xFF);
      return jpeg;
    }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

// Message n of a discussion: n seconds after 10:00:00, so that the order
// holds after sorting.
inline TMessageLines Msg(const std::string& author, int n, const std::string& body,
                         const std::string& title = "Sujet") {
  auto two = [](int v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
  return Message(author,
                 "d\xE9"
                 "cembre 13, 2007, " +
                     two(10 + n / 3600) + ":" + two(n / 60 % 60) + ":" + two(n % 60),
                 title, body);
}

// Local mode reads its samples with the forum's own address, whatever
// cPrefURL says: the pages made for the tests' address link to that one.
inline std::string AsSample(std::string page) {
  const std::string own = kDefaultPrefURL;
  for (size_t at = page.find(kPref); at != std::string::npos;
       at = page.find(kPref, at + own.size()))
    page.replace(at, kPref.size(), own);
  return page;
}

class PanelFixture : public ::testing::Test {
 protected:
  static constexpr const char* kForumCode = "9";  // forum 0
  static constexpr const char* kTopic = "9101";   // its one discussion

  void SetUp() override {
    WriteAll(dir_.file("local.txt"), "x");
    std::filesystem::create_directories(dir_.path() + "Local");
    std::filesystem::create_directories(dir_.path() + "Cache/" + kForumCode);
    WriteAll(dir_.file("Local/Loc_Disc.htm"), AsSample(BoardPage(kPref, kForumCode, 1, 1, 1)));
    for (int n = 0; n < 4; ++n)
      WriteAll(dir_.file("Local/" + LocalPictureSample(n)), JpegBytes(400, 300));
  }

  void TearDown() override {
    AddressOpener() = nullptr;
    TfmImage::ShowHook() = nullptr;
    TDialogs::NextAnswers().clear();
    TDialogs::ShownTexts().clear();
    TDialogs::NextFileNames().clear();
    TDialogs::PresetFileNames().clear();
  }

  void SetMessages(const std::vector<TMessageLines>& messages, const std::string& general = "") {
    TStringList lines{"<html><body>"};
    for (const auto& m : messages) AddMessage(lines, m);
    lines.push_back("</body></html>");
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    WriteAll(dir_.file("Local/Loc_ContDisc.htm"), AsSample(s));
    WriteAll(dir_.file("QFB.ini"), "[URL]\r\ncPrefURL=" + kPref + "\r\n[GENERAL]\r\n" + general);
  }

  // A picture already in the cache, as if downloaded before.
  void Cache(int i, int k, const std::string& bytes) {
    WriteAll(CacheFileName(dir_.path() + "Cache/", TPageKind::kPicture, kForumCode, kTopic, i, k),
             bytes);
  }

  // Shows forum 0, which opens its discussion; the loader has not run yet.
  std::unique_ptr<TfmMainQFB> Open(std::function<void(TfmMainQFB&)> beforeShow = nullptr) {
    auto w = std::make_unique<TfmMainQFB>(QString::fromStdString(dir_.path()));
    w->resize(TfmMainQFB::kWidth, 800);
    if (beforeShow) beforeShow(*w);
    w->show();
    int n = 0;
    for (QTreeWidgetItemIterator it(w->Tree()); *it; ++it, ++n)
      if (n == 1) w->Tree()->setCurrentItem(*it);
    return w;
  }

  static void WaitForLoader(TfmMainQFB& w) {
    QElapsedTimer t;
    t.start();
    while (w.Pictures().Loader() && t.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(w.Pictures().Loader(), nullptr) << "the loader did not end";
  }

  static TPanelContent& Content(TfmMainQFB& w) {
    TPanelContent* c = w.ForumPage(0).MessPanel()->Content();
    if (!c) throw std::runtime_error("no message panel");
    return *c;
  }

  // Top-left of a control in the panel's coordinates.
  static QPoint InPanel(TfmMainQFB& w, const QWidget* control) {
    return control->mapTo(w.ForumPage(0).MessPanel()->Content(), QPoint(0, 0));
  }

  TempDir dir_;
};

}  // namespace qfb::test
