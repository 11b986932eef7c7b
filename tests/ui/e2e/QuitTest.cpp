// Quitting while a picture takes long to decode: the settings are written at
// once and the program waits no longer than a second for the decoding.
#include <QElapsedTimer>
#include <QToolButton>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "support/TempDir.h"
#include "ui/Pump.h"
#include "ui/common/FetchRunner.h"
#include "ui/main/DiscPictures.h"
#include "ui/main/MainWindow.h"

namespace qfb {
namespace {

namespace fs = std::filesystem;

void Put16(std::string& s, int v) {
  s += static_cast<char>((v >> 8) & 0xFF);
  s += static_cast<char>(v & 0xFF);
}

// A grey progressive JPEG whose DC scan comes again and again, each time
// without its data: every scan still walks the whole picture.
std::string ScanHeavyJpeg(int side, int scans) {
  std::string j = "\xFF\xD8";
  j += "\xFF\xDB";
  Put16(j, 67);
  j += '\0';
  j += std::string(64, '\x01');
  j += "\xFF\xC2";
  Put16(j, 11);
  j += '\x08';
  Put16(j, side);
  Put16(j, side);
  j += '\x01';
  j += '\x01';
  j += '\x11';
  j += '\0';
  j += "\xFF\xC4";
  Put16(j, 20);
  j += '\0';    // DC table 0
  j += '\x01';  // one code of 1 bit
  j += std::string(15, '\0');
  j += '\0';  // the symbol: difference 0
  for (int n = 0; n < scans; ++n) {
    j += "\xFF\xDA";
    Put16(j, 8);
    j += '\x01';
    j += '\x01';
    j += '\0';
    j += '\0';  // Ss
    j += '\0';  // Se
    j += '\0';  // Ah, Al
  }
  j += "\xFF\xD9";
  return j;
}

TEST(Quitting, ALongDecodeHoldsNeitherTheSettingsNorTheEnd) {
  test::TempDir dir;
  test::WriteAll(dir.file("local.txt"), "x");
  fs::copy(QFB_LOCAL_SAMPLES, dir.path() + "Local", fs::copy_options::recursive);
  // Every sample picture takes many seconds to decode.
  const std::string heavy = ScanHeavyJpeg(4000, 6000);
  for (int n = 0; n < 4; ++n) test::WriteAll(dir.file("Local/" + LocalPictureSample(n)), heavy);
  auto w = std::make_unique<TfmMainQFB>(QString::fromStdString(dir.path()));
  w->resize(TfmMainQFB::kWidth, 800);
  w->show();
  ASSERT_TRUE(test::PumpUntil([&] {
    return w->CurrentDiscussion() && w->Fetcher().Downloading() == 0 && w->Pictures().Loader();
  }));
  // Long enough for the decoding to be under way.
  test::PumpUntil([] { return false; }, 300);
  // A decoder that gives up on so many scans leaves nothing to wait for.
  if (!w->Pictures().Loader())
    GTEST_SKIP() << "the pictures were done with before the test could quit";
  fs::remove(dir.file("QFB.ini"));

  QElapsedTimer t;
  t.start();
  w->findChild<QToolButton*>(QStringLiteral("btQuitter"))->click();
  EXPECT_TRUE(fs::exists(dir.file("QFB.ini"))) << "the settings wait for the pictures";
  EXPECT_FALSE(w->isVisible());
  w.reset();
  EXPECT_LT(t.elapsed(), 3000) << "quitting waited for the decoding";
}

}  // namespace
}  // namespace qfb
