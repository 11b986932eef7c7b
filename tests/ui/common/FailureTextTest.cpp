// What the windows say about a page they could not show, how often a disk
// error gets its box, and where the main window goes on a screen.
#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "settings/MainState.h"
#include "support/TempDir.h"
#include "ui/common/Dialogs.h"
#include "ui/common/FailureText.h"
#include "ui/common/FetchRunner.h"
#include "ui/common/WindowPlace.h"

namespace qfb {
namespace {

TFetchResult Failed(std::string reason = {}, std::string errorText = {}) {
  TFetchResult r;
  r.Code = TFetchCode::kFailed;
  r.Reason = std::move(reason);
  r.ErrorText = std::move(errorText);
  return r;
}

// Whatever the transfer gives as its reason, the sentence holds: what could
// not be had, why, and what to do.
TEST(FailureText, SaysWhatWhyAndWhatToDo) {
  struct TCase {
    TFailedPage Page;
    TFetchResult Result;
    bool Stopped;
    QString Starts;
    QString Contains;
    QString Ends;
  };
  const QString refresh = QStringLiteral("« Rafraîchir » pour réessayer.");
  const TCase cases[] = {
      {TFailedPage::Board, Failed("d\xE9lai d\xE9pass\xE9"), false,
       QStringLiteral("Le forum n'a pas pu être joint : "), QStringLiteral(" : délai dépassé. "),
       refresh},
      // A reason that ends its own sentence gets no second full stop.
      {TFailedPage::Board,
       Failed("connexion refus\xE9"
              "e."),
       false, QStringLiteral("Le forum n'a pas pu être joint : "),
       QStringLiteral("connexion refusée. «"), refresh},
      // No reason given: still a reason, not an empty one.
      {TFailedPage::Board, Failed(), false, QStringLiteral("Le forum n'a pas pu être joint : "),
       QStringLiteral(" : "), refresh},
      {TFailedPage::Topic, Failed("erreur 500"), false,
       QStringLiteral("La discussion n'a pas pu être téléchargée : "),
       QStringLiteral("erreur 500. "), QStringLiteral("pour réessayer.")},
      {TFailedPage::Topic, Failed(), true, QStringLiteral("Téléchargement interrompu. "),
       QStringLiteral("Cliquez de nouveau sur la discussion"), QStringLiteral("pour réessayer.")},
      {TFailedPage::Board, Failed(), true, QStringLiteral("Téléchargement interrompu. "), QString(),
       refresh},
      {TFailedPage::Bonus, Failed("erreur 404"), false,
       QStringLiteral("La page n'a pas pu être téléchargée : "), QStringLiteral("erreur 404. "),
       QStringLiteral("pour réessayer.")},
      // A file that could not be written is said as it is.
      {TFailedPage::Board,
       Failed({},
              "Impossible de cr\xE9"
              "er le fichier \"/x/22.htm\". Disque plein"),
       false, QStringLiteral("Impossible de créer le fichier"), QStringLiteral("Disque plein. "),
       refresh},
  };
  for (const TCase& c : cases) {
    const QString text = FailureText(c.Page, c.Result, c.Stopped);
    SCOPED_TRACE(text.toStdString());
    EXPECT_TRUE(text.startsWith(c.Starts));
    EXPECT_TRUE(text.contains(c.Contains));
    EXPECT_TRUE(text.endsWith(c.Ends));
    EXPECT_FALSE(text.contains(QStringLiteral(" : .")));
    EXPECT_FALSE(text.contains(QStringLiteral("..")));
  }
}

// A page that came but held nothing is not called a network fault.
TEST(FailureText, APageWithNothingInItIsNotAFailureToConnect) {
  TFetchResult came;
  came.Code = TFetchCode::kReady;
  for (TFailedPage page : {TFailedPage::Board, TFailedPage::Topic, TFailedPage::Bonus}) {
    const QString text = FailureText(page, came, false);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Aucun"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("joint"))) << text.toStdString();
  }
}

TEST(DiskErrorKind, TheFileNamedDoesNotMakeAnotherKind) {
  const std::string a =
      "Impossible d'\xE9"
      "crire le fichier \"/c/1.jpg\". Disque plein";
  const std::string b =
      "Impossible d'\xE9"
      "crire le fichier \"/c/2.jpg\". Disque plein";
  const std::string c =
      "Impossible de cr\xE9"
      "er le fichier \"/c/2.jpg\". Disque plein";
  EXPECT_EQ(DiskErrorKind(a), DiskErrorKind(b));
  EXPECT_NE(DiskErrorKind(b), DiskErrorKind(c));
  EXPECT_EQ(DiskErrorKind("sans nom de fichier"), "sans nom de fichier");
}

// One box for each kind of disk error, however many files fail that way;
// a failure in between (the network) does not silence a new kind.
TEST(FetchRunnerReport, EachKindOfDiskErrorGetsOneBox) {
  test::TempDir dir;
  TMainState state(dir.path());
  QWidget window;
  TFetchRunner runner(&window, state, nullptr);
  TDialogs::ShownTexts().clear();
  for (int i = 0; i < 8; ++i) TDialogs::NextAnswers().push_back(QMessageBox::Ok);
  const std::string full =
      "Impossible d'\xE9"
      "crire le fichier \"/c/%.jpg\". Disque plein";
  auto disk = [&](const char* file, const std::string& text) {
    std::string t = text;
    t.replace(t.find('%'), 1, file);
    return Failed({}, t);
  };
  runner.Report(disk("1", full));
  runner.Report(disk("2", full));
  runner.Report(Failed("d\xE9lai d\xE9pass\xE9"));
  runner.Report(disk("3",
                     "Impossible de cr\xE9"
                     "er le fichier \"/c/%.jpg\". Droits insuffisants"));
  runner.Report(disk("4", full));
  EXPECT_EQ(TDialogs::ShownTexts().size(), 2);
  EXPECT_TRUE(TDialogs::ShownTexts().value(1).contains(QStringLiteral("Droits insuffisants")));
  TDialogs::NextAnswers().clear();
  TDialogs::ShownTexts().clear();
}

// The frame, title bar included, stays on the screen.
TEST(PlaceOnScreen, TheFrameStartsAtTheTopOfTheFreeArea) {
  struct TCase {
    QRect Screen, Free;
    QMargins Frame;
    QPoint FramePos;
    QSize Client;
  };
  const TCase cases[] = {
      // No window manager: no frame; a task bar's room kept free.
      {QRect(0, 0, 1280, 1000), QRect(0, 0, 1280, 1000), QMargins(), QPoint(128, 0),
       QSize(1024, 968)},
      // A title bar of 20 and borders of 1: the title bar at the top, the
      // bottom border on the screen.
      {QRect(0, 0, 1280, 1000), QRect(0, 0, 1280, 1000), QMargins(1, 20, 1, 1), QPoint(127, 0),
       QSize(1024, 947)},
      // A panel of 30 at the top of a second screen.
      {QRect(1280, 0, 1920, 1080), QRect(1280, 30, 1920, 1050), QMargins(4, 24, 4, 4),
       QPoint(1280 + (1920 - 1032) / 2, 30), QSize(1024, 1050 - 28)},
      // Too small a screen: the least height, the left edge on the screen.
      {QRect(0, 0, 800, 300), QRect(0, 0, 800, 300), QMargins(1, 20, 1, 1), QPoint(0, 0),
       QSize(1024, 400)},
  };
  for (const TCase& c : cases) {
    const TWindowPlace p = PlaceOnScreen(c.Screen, c.Free, c.Frame, 1024, 400);
    EXPECT_EQ(p.FramePos, c.FramePos) << c.Free.y() << " " << c.Frame.top();
    EXPECT_EQ(p.ClientSize, c.Client) << c.Free.y() << " " << c.Frame.top();
    EXPECT_GE(p.FramePos.y(), c.Free.y());
  }
}

}  // namespace
}  // namespace qfb
