// The Options and About buttons of the main window, their dialogs answered
// from a timer while they run modally.
#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <functional>

#include "app/OtherWindows.h"
#include "ui/main/MainWindow.h"
#include "bonus/BonusCatalogue.h"
#include "settings/MainState.h"
#include "support/TempDir.h"
#include "ui/dialogs/AboutBox.h"
#include "ui/dialogs/OptionsDialog.h"
#include "ui/controls/SpinEdit.h"

namespace qfb {
namespace {

// Clicks the button; once its dialog runs, hands it to answer. A dialog of
// another kind, or none, is closed so that the test never blocks.
template <class Dialog>
bool ClickAndAnswer(QToolButton* button, std::function<void(Dialog&)> answer) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* d = qobject_cast<Dialog*>(modal)) {
      seen = true;
      answer(*d);
    } else if (auto* other = qobject_cast<QDialog*>(modal)) {
      other->reject();
    }
  });
  button->click();
  return seen;
}

class MainWindowDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteAll(dir_.file("local.txt"), "x");
    Window = std::make_unique<TfmMainQFB>(QString::fromStdString(dir_.path()));
    ConnectOtherWindows(*Window);
  }
  QToolButton* Button(const char* name) {
    return Window->findChild<QToolButton*>(QLatin1String(name));
  }

  test::TempDir dir_;
  std::unique_ptr<TfmMainQFB> Window;
};

TEST_F(MainWindowDialogsTest, OptionsOkChangesTheReaderAndCancelDoesNot) {
  ASSERT_TRUE(ClickAndAnswer<TfmOptions>(Button("btOptions"), [](TfmOptions& d) {
    d.cbCDTaillePolice->setCurrentIndex(0);
    d.edCDMaxLHImg->setValue(60);
    d.reject();
  }));
  EXPECT_EQ(Window->State().Params.MaxLHImg, 200);

  ASSERT_TRUE(ClickAndAnswer<TfmOptions>(Button("btOptions"), [](TfmOptions& d) {
    EXPECT_EQ(d.edCDMaxLHImg->value(), 200);  // filled from the settings
    d.ForumCodes[2] = "nouveau";
    d.edCDMaxLHImg->setValue(120);
    d.cbCDTaillePolice->setCurrentIndex(3);
    d.accept();
  }));
  EXPECT_EQ(Window->State().Params.MaxLHImg, 120);
  EXPECT_EQ(Window->State().Params.TaillePolice, 11);
  EXPECT_EQ(Window->State().LineHeight, 18);
  EXPECT_EQ(Window->State().Forums[2]->Code, "nouveau");
  EXPECT_EQ(Window->State().IniFile->ReadString("BONUS", "cURL54", "?"), BonusCatalogue()[54].Url);
}

TEST_F(MainWindowDialogsTest, AboutOpensFromItsButton) {
  QWidget* main = Window.get();
  EXPECT_TRUE(ClickAndAnswer<TfmAPropos>(Button("btAPropos"), [main](TfmAPropos& d) {
    EXPECT_EQ(d.parentWidget(), main);
    d.close();
  }));
}

}  // namespace
}  // namespace qfb
