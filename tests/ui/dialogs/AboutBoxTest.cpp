/*
 * Checks the About box by its texts, its links and the ways to close it. Clicks and keys are sent
 * straight to the widgets, and RecordOpened takes the place of the address opener, so a link adds
 * its address to a list instead of starting a mail program or browser.
 */
#include "ui/dialogs/AboutBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <gtest/gtest.h>

#include "settings/Contacts.h"
#include "ui/common/OpenUrl.h"
#include "ui/common/QtText.h"

namespace qfb {
namespace {

// The release reports no button as still held, as a real one does; sendEvent delivers both events
// before it returns.
void Click(QWidget* w) {
  const QPointF at(2, 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}

struct RecordOpened {
  RecordOpened() {
    // The opener is shared by the whole program and the lambda holds this object's address, so the
    // destructor must take it away before the object ends.
    AddressOpener() = [this](const QString& a) { Opened.append(a); };
  }
  ~RecordOpened() { AddressOpener() = nullptr; }
  QStringList Opened;
};

TEST(AboutBox, ShowsNameVersionAndTheTwoAddressesAsHints) {
  TfmAPropos box;
  EXPECT_EQ(box.windowTitle(), QStringLiteral("À propos de QFB"));
  EXPECT_EQ(box.stNomVersion->text(), QStringLiteral("QFB version :"));
  EXPECT_EQ(box.stVersion->text(), QStringLiteral("v 1.00"));
  EXPECT_TRUE(box.stVersion->font().bold());
  EXPECT_EQ(box.stAuteur->text(), ToQ(kAuthorName));
  EXPECT_EQ(box.stAuteur->toolTip(), ToQ(kAuthorMail));
  EXPECT_EQ(box.stVSiteWEB->text(), QStringLiteral("site WEB"));
  EXPECT_EQ(box.stVSiteWEB->toolTip(), ToQ(kProjectPage));
  EXPECT_FALSE(box.imIcone->pixmap().isNull());
  EXPECT_EQ(box.size(), QSize(432, 122));
}

TEST(AboutBox, LinksOpenTheMailWithItsSubjectAndTheProjectPage) {
  EXPECT_EQ(AuthorMailLink(),
            QStringLiteral("mailto:") + ToQ(kAuthorMail) + QStringLiteral("?subject=QFB v 1.00"));
  RecordOpened rec;
  TfmAPropos box;
  Click(box.stAuteur);
  Click(box.stVSiteWEB);
  Click(box.stSiteWEB);  // the plain sentence is no link
  EXPECT_EQ(rec.Opened, (QStringList{AuthorMailLink(), ToQ(kProjectPage)}));
}

TEST(AboutBox, EscEnterAndTheButtonClose) {
  TfmAPropos box;
  for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    box.open();
    ASSERT_TRUE(box.isVisible());
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // The key goes to the button, yet the box must close, whichever of the three keys it is.
    QApplication::sendEvent(box.btQuitter, &press);
    EXPECT_FALSE(box.isVisible()) << key;
  }
  box.open();
  box.btQuitter->click();
  EXPECT_FALSE(box.isVisible());
}

}  // namespace
}  // namespace qfb
