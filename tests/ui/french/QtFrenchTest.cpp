// Qt's own texts in French, as the reader installs them at start.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "ui/common/Download.h"
#include "ui/common/Translations.h"

namespace qfb {
namespace {

class QtFrenchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The file dialog keeps its history in the user's settings: not ours.
    static test::TempDir settings;
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
      QSettings::setPath(format, QSettings::UserScope, QString::fromStdString(settings.path()));
    ASSERT_TRUE(InstallFrenchQt(*qApp));
  }
};

QStringList ButtonTexts(QWidget* box) {
  QStringList texts;
  for (auto* b : box->findChildren<QAbstractButton*>())
    if (b->isVisible()) texts << b->text().remove(QLatin1Char('&'));
  texts.sort();
  return texts;
}

// Escape during a download: the real question box, read while it is shown,
// then answered with its "Oui" button.
TEST_F(QtFrenchTest, AbortQuestionAnswersOuiOrNon) {
  QWidget window;
  window.show();
  bool aborted = false;
  TDownloadWatch watch(&window, [&] { aborted = true; });

  QStringList buttons;
  QString title, text, defaultButton;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    poll.stop();
    buttons = ButtonTexts(box);
    title = box->windowTitle();
    text = box->text();
    if (box->defaultButton()) defaultButton = box->defaultButton()->text().remove(QLatin1Char('&'));
    box->button(QMessageBox::Yes)->click();
  });
  poll.start(10);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&window, &escape);
  bool stop = false;
  for (int i = 0; i < 200 && !stop; ++i) stop = watch.CheckAbort();

  EXPECT_EQ(title, QStringLiteral("Attention"));
  EXPECT_EQ(text, QStringLiteral("Interrompre le t\u00e9l\u00e9chargement ?"));
  EXPECT_EQ(buttons, QStringList({QStringLiteral("Non"), QStringLiteral("Oui")}));
  EXPECT_EQ(defaultButton, QStringLiteral("Non"));
  EXPECT_TRUE(stop);
  EXPECT_TRUE(aborted);
}

// The save dialog of pictures is Qt's own: its texts come from the same
// translations.
TEST_F(QtFrenchTest, SaveDialogSpeaksFrench) {
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.open();
  QStringList labels;
  for (auto* l : dialog.findChildren<QLabel*>()) labels << l->text().remove(QLatin1Char('&'));
  const QStringList buttons = ButtonTexts(&dialog);
  const QString title = dialog.windowTitle();
  dialog.reject();
  EXPECT_EQ(title, QStringLiteral("Enregistrer sous"));

  EXPECT_TRUE(buttons.contains(QStringLiteral("Enregistrer"))) << buttons.join(',').toStdString();
  EXPECT_TRUE(buttons.contains(QStringLiteral("Annuler"))) << buttons.join(',').toStdString();
  EXPECT_TRUE(labels.contains(QStringLiteral("Voir dans :"))) << labels.join('|').toStdString();
  EXPECT_TRUE(labels.contains(QStringLiteral("Nom de fichier :")));
  EXPECT_TRUE(labels.contains(QStringLiteral("Fichiers de type :")));
}

}  // namespace
}  // namespace qfb
