/*
 * Builds a small dialog of fixed size, with two labels acting as links and a close button. The
 * constructor creates the widgets and ends with FormCreate, which fills in texts, tooltips and the
 * icon and then fits the labels to them. Clicks on the link labels arrive through eventFilter and
 * open an address; the button, Esc and Enter close the dialog, the keys by way of TKeyPreview.
 */
#include "ui/dialogs/AboutBox.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <algorithm>

#include "settings/Contacts.h"
#include "settings/MainState.h"
#include "ui/common/OpenUrl.h"
#include "ui/common/QtText.h"
#include "ui/controls/KeyPreview.h"
#include "ui/common/Pictures.h"

namespace qfb {

namespace {

constexpr const char* kProgramShortName = "QFB";

QLabel* Label(QWidget* parent, int x, int y, int pointSize = 8, bool bold = false) {
  auto* l = new QLabel(parent);
  QFont f = parent->font();
  f.setPointSize(pointSize);
  f.setBold(bold);
  l->setFont(f);
  // Only the place is set here; the size follows in FormCreate, once the text is known.
  l->move(x, y);
  return l;
}

void MakeLink(QLabel* l) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, Qt::blue);
  l->setPalette(p);
  l->setCursor(Qt::PointingHandCursor);
}

// A door with an arrow: the glyph of the close button.
QIcon QuitGlyph() {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QColor(90, 60, 30));
  g.setBrush(QColor(190, 140, 80));
  // With a pen one pixel wide, half coordinates put the outline on pixel centres, so antialiasing
  // does not blur it.
  g.drawRect(QRectF(2.5, 1.5, 8, 13));
  g.setPen(QPen(QColor(200, 30, 30), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.drawLine(QPointF(7, 8), QPointF(14, 8));
  g.drawPolyline(QPolygonF({QPointF(11.5, 5.5), QPointF(14, 8), QPointF(11.5, 10.5)}));
  return QIcon(p);
}

}  // namespace

QString AuthorMailLink() {
  return QStringLiteral("mailto:") + ToQ(kAuthorMail) + QStringLiteral("?subject=") +
         QLatin1String(kProgramShortName) + QLatin1Char(' ') + QLatin1String(kVersionText);
}

TfmAPropos::TfmAPropos(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmAPropos"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  QFont f(QStringLiteral("Tahoma"));
  f.setPointSize(8);
  setFont(f);
  // The right-hand column starts at 392 and is 32 wide; 8 pixels of margin make 432.
  setFixedSize(432, 122);

  pnAPropos = new QFrame(this);
  pnAPropos->setObjectName(QStringLiteral("pnAPropos"));
  pnAPropos->setGeometry(8, 8, 369, 105);
  pnAPropos->setFrameShape(QFrame::Panel);
  pnAPropos->setFrameShadow(QFrame::Sunken);
  // A plain child widget does not paint its own background, so the white set below would not show
  // without this.
  pnAPropos->setAutoFillBackground(true);
  QPalette white = pnAPropos->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  // The labels made below inherit this palette, and MakeLink changes only the text colour in it.
  pnAPropos->setPalette(white);

  stNomVersion = Label(pnAPropos, 8, 8, 10);
  stVersion = Label(pnAPropos, 88, 8, 10, true);
  stAuteur = Label(pnAPropos, 128, 32);
  stAuteur->setText(ToQ(kAuthorName));
  MakeLink(stAuteur);
  stSiteWEB = Label(pnAPropos, 8, 80);
  stSiteWEB->setText(QStringLiteral("Dernières mises à jour, informations complètes sur le"));
  stVSiteWEB = Label(pnAPropos, 264, 80);
  stVSiteWEB->setText(QStringLiteral("site WEB"));
  MakeLink(stVSiteWEB);
  // QLabel has no clicked signal, so the dialog watches the mouse events of these two.
  for (QLabel* link : {stAuteur, stVSiteWEB}) link->installEventFilter(this);

  bvAPropos = new QFrame(this);
  bvAPropos->setObjectName(QStringLiteral("bvAPropos"));
  bvAPropos->setGeometry(384, 8, 2, 105);  // the line on the left of its 17 pixels
  bvAPropos->setFrameShape(QFrame::VLine);
  bvAPropos->setFrameShadow(QFrame::Sunken);

  imIcone = new QLabel(this);
  imIcone->setObjectName(QStringLiteral("imIcone"));
  imIcone->setGeometry(392, 8, 32, 32);

  btQuitter = new QToolButton(this);
  btQuitter->setObjectName(QStringLiteral("btQuitter"));
  btQuitter->setGeometry(392, 48, 32, 65);
  btQuitter->setAutoRaise(true);
  btQuitter->setIcon(QuitGlyph());
  btQuitter->setToolTip(QStringLiteral("Fermer"));
  connect(btQuitter, &QToolButton::clicked, this, [this] { btQuitterClick(); });

  // The key is ignored, as both close the dialog. The filter is a QObject child of the dialog as
  // well as held by KeyPreview_; the member goes first and takes itself off the child list, so it
  // is deleted once.
  KeyPreview_ = std::make_unique<TKeyPreview>(this, [this](int) { close(); });
  // Last, because it uses the widgets created above without checking them.
  FormCreate();
}

// Defined here because the unique_ptr needs the complete TKeyPreview to delete it, and the header
// only declares the class.
TfmAPropos::~TfmAPropos() = default;

void TfmAPropos::FormCreate() {
  setWindowTitle(QStringLiteral("À propos de QFB"));
  stNomVersion->setText(QStringLiteral("QFB version :"));
  stVersion->setText(QLatin1String(kVersionText));
  stAuteur->setToolTip(ToQ(kAuthorMail));
  stVSiteWEB->setToolTip(ToQ(kProjectPage));
  imIcone->setPixmap(ProgramIcon().pixmap(32, 32));
  for (QLabel* l : {stNomVersion, stVersion, stAuteur, stSiteWEB, stVSiteWEB}) l->adjustSize();
  // The link follows its sentence where this system's font runs wider.
  stVSiteWEB->move(std::max(264, stSiteWEB->geometry().right() + 4), 80);
}

void TfmAPropos::stAuteurClick() { OpenAddress(AuthorMailLink()); }

void TfmAPropos::stVSiteWEBClick() { OpenAddress(ToQ(kProjectPage)); }

void TfmAPropos::btQuitterClick() { close(); }

bool TfmAPropos::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == stAuteur) stAuteurClick();
    if (watched == stVSiteWEB) stVSiteWEBClick();
  }
  // Runs for the link clicks too, so the label still gets its release event.
  return QDialog::eventFilter(watched, event);
}

void TfmAPropos::showEvent(QShowEvent* event) {
  // Runs at each show, so a dialog moved by the user is centred again. On a free area of 1920 x
  // 1080 the centres are (959, 539) and (215, 60), which puts the top left at (744, 479).
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  QDialog::showEvent(event);
}

}  // namespace qfb
