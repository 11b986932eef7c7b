// The tray's picture and words; and a desktop without a tray (offscreen
// here) where every call does nothing.
#include <QImage>
#include <gtest/gtest.h>

#include "ui/common/Pictures.h"
#include "ui/main/Tray.h"

namespace qfb {
namespace {

TEST(Tray, CountPaintedOverTheIconOnlyWhenThereIsNews) {
  const QImage plain = ProgramIcon().pixmap(32, 32).toImage();
  ASSERT_FALSE(plain.isNull());
  EXPECT_EQ(TrayPicture(ProgramIcon(), 0).toImage(), plain);
  EXPECT_EQ(TrayPicture(ProgramIcon(), -1).toImage(), plain);
  const QImage one = TrayPicture(ProgramIcon(), 1).toImage();
  const QImage many = TrayPicture(ProgramIcon(), 150).toImage();
  EXPECT_EQ(one.size(), plain.size());
  EXPECT_NE(one, plain);
  EXPECT_NE(many, one);
  // The number sits in the corner: the top-left quarter is the icon's.
  EXPECT_EQ(one.copy(0, 0, 16, 12), plain.copy(0, 0, 16, 12));
  EXPECT_EQ(many.copy(0, 0, 16, 12), plain.copy(0, 0, 16, 12));
}

TEST(Tray, Words) {
  const struct {
    int count;
    const char* text;
  } cases[] = {
      {0, "Aucun nouveau message"},
      {1, "1 discussion avec de nouveaux messages"},
      {2, "2 discussions avec de nouveaux messages"},
      {31, "31 discussions avec de nouveaux messages"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrayText(c.count), QString::fromUtf8(c.text)) << c.count;
}

TEST(Tray, NoTrayNothingShownNothingFails) {
  TTray tray(nullptr);
  EXPECT_FALSE(tray.Shown());
  tray.SetCount(3);
  EXPECT_EQ(tray.Count(), 3);
  tray.Notify(QStringLiteral("Nouveaux messages"), QStringLiteral("texte"), {});
}

}  // namespace
}  // namespace qfb
