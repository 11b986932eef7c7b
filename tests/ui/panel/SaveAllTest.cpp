// "Enregistrer toutes les images de la discussion...": the names, clashes,
// addresses that try to leave the folder, files already there, a stop.
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <filesystem>

#include "PanelFixture.h"
#include "text/FileRead.h"

namespace qfb {
namespace {

using test::Msg;

// Runs the discussion-wide picture save against a temporary folder and checks the names, bytes and
// status message it leaves. SetUp builds a discussion of four pictures, three in a text and one
// attached, opens the window and lets its loader finish. Each test then queues replies in TDialogs
// before starting a save, because the dialogs take their answers from there. Saving goes on in the
// event loop, so a test pumps until Saving() is false before it reads the folder.
class SaveAll : public test::PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    // The literal is split because a hex escape takes every hex digit after it: the "ce" would be
    // read as part of \xE8.
    test::TMessageLines attached = Msg("Bob", 2,
                                       "Pi\xE8"
                                       "ce jointe");
    attached.Attach1 = "http://pics.test/z.jpg";
    attached.Label1 = "z.jpg";
    SetMessages(
        {Msg("Alice", 1,
             "<img src=\"http://pics.test/a/p.jpg\" /><img src=\"http://pics.test/b/p.jpg\" "
             "/><img src=\"http://pics.test/x/..%2F..%2Fevil.jpg\" />"),
         attached});
    // Two different sizes under the same file name p.jpg, so that the bytes tell which picture got
    // which name.
    Cache(0, 0, test::JpegBytes(30, 20));
    Cache(0, 1, test::JpegBytes(40, 20));
    std::filesystem::create_directories(out_);
    w_ = Open();
    WaitForLoader(*w_);
  }
  // The files of the folder, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(out_))
      names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted to compare. A space sorts before a
    // dot: "p (2).jpg" comes before "p.jpg".
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Bytes(const std::string& name) const { return ReadAll(out_ + name); }
  void SaveAndWait() {
    TDialogs::NextFolders().push_back(QString::fromStdString(out_));
    w_->Pictures().SaveAllPictures();
    // A timeout here ends only this helper; the calling test goes on with its own checks.
    ASSERT_TRUE(test::PumpUntil([this] { return !w_->Pictures().Saving(); }));
  }
  static std::string ReadAll(const std::string& path) {
    std::string s;
    // EXPECT, not ASSERT: a fatal assertion cannot be used in a function that returns a value.
    EXPECT_TRUE(ReadFileBytes(path, s)) << path;
    return s;
  }

  // Built from the base class's dir_, which is constructed first. The final slash lets a file name
  // be appended directly.
  std::string out_ = dir_.path() + "sortie/";
  std::unique_ptr<TfmMainQFB> w_;
};

TEST_F(SaveAll, EveryPictureUnderItsOwnNameInTheFolderOnly) {
  SaveAndWait();
  // a/p.jpg keeps its name, b/p.jpg becomes "p (2).jpg", and the address with encoded "../" is cut
  // down to evil.jpg.
  EXPECT_EQ(Files(), (std::vector<std::string>{"evil.jpg", "p (2).jpg", "p.jpg", "z.jpg"}));
  EXPECT_EQ(Bytes("p.jpg"), test::JpegBytes(30, 20));
  EXPECT_EQ(Bytes("p (2).jpg"), test::JpegBytes(40, 20));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "evil.jpg"));
  EXPECT_TRUE(TDialogs::ShownTexts().isEmpty());
}

TEST_F(SaveAll, AFileAlreadyThereIsReplacedOnlyWhenTheUserSaysSo) {
  struct Case {
    QMessageBox::StandardButton answer;
    std::vector<std::string> files;
    std::string kept;  // p.jpg afterwards
  };
  // With No, "mine" holds p.jpg, so the two p.jpg pictures move on to (2) and (3). Yes must stay
  // last: the check after the loop reads its folder, where "p (2).jpg" is the second picture, 40 x
  // 20.
  const Case cases[] = {
      // "Annuler" (Escape): nothing saved.
      {QMessageBox::Cancel, {"p.jpg"}, "mine"},
      {QMessageBox::No, {"evil.jpg", "p (2).jpg", "p (3).jpg", "p.jpg", "z.jpg"}, "mine"},
      {QMessageBox::Yes, {"evil.jpg", "p (2).jpg", "p.jpg", "z.jpg"}, test::JpegBytes(30, 20)},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(out_);
    std::filesystem::create_directories(out_);
    test::WriteAll(out_ + "p.jpg", "mine");
    // The list of shown texts outlives a save, so it is emptied for the count of one question per
    // case.
    TDialogs::ShownTexts().clear();
    TDialogs::NextAnswers().push_back(c.answer);
    SaveAndWait();
    EXPECT_EQ(TDialogs::ShownTexts().size(), 1);
    EXPECT_EQ(Files(), c.files) << c.answer;
    EXPECT_EQ(Bytes("p.jpg"), c.kept) << c.answer;
  }
  // "No": the new pictures took the free names.
  EXPECT_EQ(Bytes("p (2).jpg"), test::JpegBytes(40, 20));
}

TEST_F(SaveAll, AStopLeavesOnlyWholePicturesACancelNothing) {
  TDialogs::NextFolders().push_back(QString::fromStdString(out_));
  w_->Pictures().SaveAllPictures();
  // Called before the event loop runs again, so the save cannot have written all four.
  w_->Pictures().StopSaving();  // as Escape does between two pictures
  ASSERT_TRUE(test::PumpUntil([this] { return !w_->Pictures().Saving(); }));
  const std::vector<std::string> files = Files();
  EXPECT_LT(files.size(), 4u);
  // FF D8 are the two bytes that open a JPEG.
  for (const std::string& f : files) EXPECT_EQ(Bytes(f).substr(0, 2), "\xFF\xD8") << f;

  std::filesystem::remove_all(out_);
  std::filesystem::create_directories(out_);
  TDialogs::NextFolders().push_back(QString());  // the dialog cancelled
  w_->Pictures().SaveAllPictures();
  // No pumping: with an empty folder name the save must not have started at all.
  EXPECT_FALSE(w_->Pictures().Saving());
  EXPECT_TRUE(Files().empty());
}

TEST_F(SaveAll, EscapeWhereverTheFocusIsStopsBetweenTwoPicturesAndTheCountIsSaid) {
  TMessagePanel* panel = w_->ForumPage(0).MessPanel();
  TPictureBox* box = Content(*w_).PictureBox(0);
  ASSERT_NE(box, nullptr);
  for (QWidget* focus : {static_cast<QWidget*>(box->Picture(0)), static_cast<QWidget*>(panel)}) {
    std::filesystem::remove_all(out_);
    std::filesystem::create_directories(out_);
    w_->activateWindow();
    focus->setFocus();
    TDialogs::NextFolders().push_back(QString::fromStdString(out_));
    w_->Pictures().SaveAllPictures();
    // Escape must arrive during a save, otherwise the test would prove nothing.
    ASSERT_TRUE(w_->Pictures().Saving());
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : focus,
                    Qt::Key_Escape);
    ASSERT_TRUE(test::PumpUntil([this] { return !w_->Pictures().Saving(); }));
    // How many were written before the stop may vary, so the expected message is built from the
    // files found: singular for 1, plural for 0, 2 or 3.
    const std::size_t saved = Files().size();
    EXPECT_LT(saved, 4u);
    EXPECT_EQ(w_->statusBar()->currentMessage(),
              QStringLiteral("Enregistrement arrêté : %1 sur 4.")
                  .arg(saved == 1 ? QStringLiteral("1 image enregistrée")
                                  : QStringLiteral("%1 images enregistrées").arg(saved)));
  }
}

TEST_F(SaveAll, ThePanelAndThePictureMenusOfferIt) {
  TMessagePanel* panel = w_->ForumPage(0).MessPanel();
  QAction* fromPanel =
      panel->PanelMenu()->findChild<QAction*>(QStringLiteral("miPanneauEnregistrerTout"));
  ASSERT_NE(fromPanel, nullptr);
  EXPECT_EQ(fromPanel->text(),
            QStringLiteral("Enregistrer &toutes les images de la discussion..."));
  TDialogs::NextFolders().push_back(QString::fromStdString(out_));
  // Triggers the action itself, so its connection to the save is tested too; for the picture menu
  // only the presence and the text are checked.
  fromPanel->trigger();
  ASSERT_TRUE(test::PumpUntil([this] { return !w_->Pictures().Saving(); }));
  EXPECT_EQ(Files().size(), 4u);

  auto* item =
      w_->Pictures().ImageMenu()->findChild<QAction*>(QStringLiteral("miImageEnregistrerTout"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), QStringLiteral("Enregistrer &toutes les images de la discussion..."));
}

}  // namespace
}  // namespace qfb
