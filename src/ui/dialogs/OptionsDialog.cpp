/*
 * Builds the two-page options dialog in code, fills it from the settings it is given, and copies
 * the result back in ApplyOptions. PrepareOptions, LoadSettings and LoadArchive bring values in;
 * typing then changes the controls, ForumCodes and, for Bonus addresses, the shared catalogue. On
 * each page a tree's current node decides what the address or code field shows, and Filling_ tells
 * the change handlers whether the program or the user set the text. OK and Return both go through
 * accept, which can refuse to close, while ApplyOptions reads the controls directly and so needs
 * the dialog still alive.
 */
#include "ui/dialogs/OptionsDialog.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <climits>
#include <cmath>

#include <QPointer>

#include "bonus/BonusCatalogue.h"
#include "settings/Archive.h"
#include "settings/MainState.h"
#include "text/TextTools.h"
#include "ui/common/Dialogs.h"
#include "ui/common/QtText.h"
#include "ui/common/BonusTree.h"
#include "ui/controls/ImagesPageControl.h"
#include "ui/controls/MarkupHint.h"
#include "ui/controls/KeyPreview.h"
#include "ui/controls/SpinEdit.h"

namespace qfb {

namespace {

// The rows of cbCDTaillePolice count up from this size, so row 0 is 8 and row 4 is 12.
// LoadSettings and ApplyOptions convert with the same offset, and the field's caption spells the
// two bounds out in its text.
constexpr int kSmallestFontSize = 8;
constexpr int kLargestFontSize = 12;

// The fill is needed: a new QPixmap has undefined contents, and the glyphs drawn over it leave
// most pixels untouched.
QPixmap Blank(int side) {
  QPixmap p(side, side);
  p.fill(Qt::transparent);
  return p;
}

// The tab pictures: a sliders badge for "Général", a star for "Bonus".
TImageList OptionsTabImages() {
  // Pictures are found by tab index, since pcOptions_OnGetImageIndex returns the index as it is.
  // They must therefore be appended in the order in which the constructor adds the pages: general
  // first, Bonus second.
  TImageList list;
  {
    QPixmap p = Blank(16);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(70, 70, 70), 1.5));
    for (int i = 0; i < 3; ++i) g.drawLine(QPointF(2, 3.5 + 4.5 * i), QPointF(14, 3.5 + 4.5 * i));
    g.setPen(QColor(20, 60, 140));
    g.setBrush(QColor(60, 120, 210));
    // The x centre of each knob. A knob starts 2 above its line and is 4 high, so the first covers
    // y 1.5 to 5.5 around the line at 3.5.
    const qreal knobs[3] = {5, 10, 7};
    for (int i = 0; i < 3; ++i) g.drawRect(QRectF(knobs[i] - 1.5, 1.5 + 4.5 * i, 3, 4));
    list.Images.append(p);
  }
  {
    QPixmap p = Blank(16);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QPainterPath star;
    // Ten corners, 36 degrees apart, alternate between the outer radius 7.2 and the inner 3.2. The
    // start at -90 degrees points up because y grows downwards: corner 0 lands at (8, 1.3).
    for (int i = 0; i < 10; ++i) {
      const qreal r = i % 2 ? 3.2 : 7.2;
      const qreal a = (-90 + 36 * i) * 3.14159265358979 / 180;
      const QPointF pt(8 + r * std::cos(a), 8.5 + r * std::sin(a));
      i ? star.lineTo(pt) : star.moveTo(pt);
    }
    star.closeSubpath();
    g.setPen(QColor(170, 110, 0));
    g.setBrush(QColor(250, 200, 40));
    g.drawPath(star);
    list.Images.append(p);
  }
  return list;
}

QIcon CheckGlyph() {
  QPixmap p = Blank(16);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(0, 140, 40), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
  return QIcon(p);
}

QIcon CrossGlyph() {
  QPixmap p = Blank(16);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(200, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
  g.drawLine(QPointF(4, 4), QPointF(12, 12));
  g.drawLine(QPointF(12, 4), QPointF(4, 12));
  return QIcon(p);
}

// The buddy takes the focus when the label's mnemonic is pressed, as with the U of "Préfixe &URL";
// a caption without "&" gives no such key.
QLabel* Label(const QString& caption, QWidget* parent, QWidget* buddy = nullptr) {
  auto* l = new QLabel(caption, parent);
  if (buddy) l->setBuddy(buddy);
  return l;
}

// Hidden and shown without moving its neighbours.
void KeepPlace(QWidget* w) {
  QSizePolicy p = w->sizePolicy();
  p.setRetainSizeWhenHidden(true);
  w->setSizePolicy(p);
}

}  // namespace

// Both values go through a single arg call, so a "%2" inside a forum's name stays as text and is
// not taken for the code's place.
QString ForumCodeHint(const QString& name, const std::string& code) {
  return QStringLiteral("<SG>%1</SG/>\r\nCode : <SG>%2</SG/>").arg(name, ToQ(code));
}

QString BonusUrlHint(const QString& address) {
  return QStringLiteral("<SG>URL</SG/>\r\n") + ToQ(WrapHintText(FromQ(address)));
}

// The order matters at both ends: the tab pictures and their index callback are in place before
// the pages are added, and the size is fixed only when all the controls are laid out.
TfmOptions::TfmOptions(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmOptions"));
  setWindowTitle(QStringLiteral("Options"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  QFont f(QStringLiteral("Tahoma"));
  f.setPointSize(8);
  setFont(f);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 0);
  layout->setSpacing(0);

  pcOptions = new TImagesPageControl(this);
  pcOptions->setObjectName(QStringLiteral("pcOptions"));
  pcOptions->SetColorerSiOngletSelect(true);
  pcOptions->SetCouleurOngletSelect(palette().color(QPalette::Highlight));
  pcOptions->SetImageList(OptionsTabImages());  // ilPCOptions
  pcOptions->SetOnGetImageIndex(
      [this](TImagesPageControl*, int index, bool) { return pcOptions_OnGetImageIndex(index); });
  BuildGeneralPage();
  BuildBonusPage();
  layout->addWidget(pcOptions);

  pnCommandes = new QWidget(this);
  pnCommandes->setObjectName(QStringLiteral("pnCommandes"));
  auto* buttons = new QHBoxLayout(pnCommandes);
  buttons->setContentsMargins(0, 8, 0, 8);
  buttons->addStretch();
  btOK = new QPushButton(CheckGlyph(), QStringLiteral("OK"), pnCommandes);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setDefault(true);
  btAnnuler = new QPushButton(CrossGlyph(), QStringLiteral("Annuler"), pnCommandes);
  btAnnuler->setObjectName(QStringLiteral("btAnnuler"));
  for (QPushButton* b : {btOK, btAnnuler}) {
    b->setMinimumSize(80, 25);
    buttons->addWidget(b);
  }
  layout->addWidget(pnCommandes);
  // accept is virtual, so although the slot is named through QDialog the click runs this class's
  // version, with its check of the forum codes.
  connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btAnnuler, &QPushButton::clicked, this, &QDialog::reject);

  KeyPreview_ = std::make_unique<TKeyPreview>(this, [this](int key) { FormKeyDown(key); });
  // Only the width has a floor: a hint of 430 by 600 gives 460 by 600. The hint depends on the
  // finished layout, so controls added after this line would not be counted.
  setFixedSize(sizeHint().expandedTo(QSize(460, 0)));
}

// Defined here and not in the header, where TKeyPreview is only declared: unique_ptr needs the
// complete type to delete it.
TfmOptions::~TfmOptions() = default;

// The signals are connected at the end, once every control that the handlers read exists.
void TfmOptions::BuildGeneralPage() {
  tsGeneral = new QWidget(pcOptions);
  tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
  pcOptions->addTab(tsGeneral, QStringLiteral("Général"));
  auto* page = new QVBoxLayout(tsGeneral);
  page->setContentsMargins(8, 8, 8, 8);
  page->setSpacing(8);

  auto* prefix = new QHBoxLayout;
  edPrefURL = new QLineEdit(tsGeneral);
  edPrefURL->setObjectName(QStringLiteral("edPrefURL"));
  stPrefURL = Label(QStringLiteral("Préfixe &URL"), tsGeneral, edPrefURL);
  prefix->addWidget(stPrefURL);
  prefix->addWidget(edPrefURL, 1);
  page->addLayout(prefix);

  gbForum = new QGroupBox(QStringLiteral("Codes des &forums"), tsGeneral);
  auto* forum = new QHBoxLayout(gbForum);
  tvForum = new QTreeWidget(gbForum);
  tvForum->setObjectName(QStringLiteral("tvForum"));
  tvForum->setHeaderHidden(true);
  tvForum->setIndentation(19);
  tvForum->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvForum->setMinimumSize(250, 170);
  // Mouse moves over an item view are delivered to its viewport, so both the tracking and the
  // filter belong there. Without tracking, moves would arrive only while a button is held and the
  // hints would not follow the pointer.
  tvForum->viewport()->setMouseTracking(true);
  tvForum->viewport()->installEventFilter(this);
  forum->addWidget(tvForum, 1);
  auto* code = new QVBoxLayout;
  edForumCode = new QLineEdit(gbForum);
  edForumCode->setObjectName(QStringLiteral("edForumCode"));
  stForumCode = Label(QStringLiteral("Code"), gbForum, edForumCode);
  // Label and field are hidden for nodes that are not forums; keeping their room stops the tree
  // from changing width with the selection.
  KeepPlace(stForumCode);
  KeepPlace(edForumCode);
  code->addWidget(stForumCode);
  code->addWidget(edForumCode);
  code->addStretch();
  forum->addLayout(code);
  page->addWidget(gbForum);

  auto* counts = new QGridLayout;
  // The two counts take the whole int range, so the field itself sets no useful limit on them,
  // unlike the minutes and the delay below.
  edNbDiscPForum = new TSpinEdit(tsGeneral, INT_MIN, INT_MAX, 1, 0);
  edNbDiscPForum->setObjectName(QStringLiteral("edNbDiscPForum"));
  stNbDiscPForum = Label(QStringLiteral("Discussions par forum"), tsGeneral, edNbDiscPForum);
  edNbMessPDisc = new TSpinEdit(tsGeneral, INT_MIN, INT_MAX, 1, 0);
  edNbMessPDisc->setObjectName(QStringLiteral("edNbMessPDisc"));
  stNbMessPDisc = Label(QStringLiteral("Messages par Discussion"), tsGeneral, edNbMessPDisc);
  counts->addWidget(stNbDiscPForum, 0, 0);
  counts->addWidget(edNbDiscPForum, 0, 1);
  counts->addWidget(stNbMessPDisc, 1, 0);
  counts->addWidget(edNbMessPDisc, 1, 1);
  edVerifMinutes = new TSpinEdit(tsGeneral, 0, kMaxCheckMinutes, 1, 0);
  edVerifMinutes->setObjectName(QStringLiteral("edVerifMinutes"));
  stVerifMinutes =
      Label(QStringLiteral("Vérifier les nouveaux messages toutes les N minutes (0 : jamais)"),
            tsGeneral, edVerifMinutes);
  counts->addWidget(stVerifMinutes, 2, 0);
  counts->addWidget(edVerifMinutes, 2, 1);
  edDelaiLu = new TSpinEdit(tsGeneral, 0, kMaxReadDelay, 1, 0);
  edDelaiLu->setObjectName(QStringLiteral("edDelaiLu"));
  stDelaiLu =
      Label(QStringLiteral("Marquer comme lu après N s (0 : aussitôt)"), tsGeneral, edDelaiLu);
  counts->addWidget(stDelaiLu, 3, 0);
  counts->addWidget(edDelaiLu, 3, 1);
  counts->setColumnStretch(2, 1);
  for (QSpinBox* s : {static_cast<QSpinBox*>(edNbDiscPForum), static_cast<QSpinBox*>(edNbMessPDisc),
                      static_cast<QSpinBox*>(edVerifMinutes), static_cast<QSpinBox*>(edDelaiLu)})
    s->setFixedWidth(80);
  page->addLayout(counts);

  gbContDisc = new QGroupBox(QStringLiteral("&Contenu des discussions"), tsGeneral);
  auto* content = new QGridLayout(gbContDisc);
  cbCDAffImg = new QCheckBox(QStringLiteral("Afficher les images"), gbContDisc);
  cbCDAffImg->setObjectName(QStringLiteral("cbCDAffImg"));
  edCDMaxLHImg = new TSpinEdit(gbContDisc, 60, 360, 20, 60);
  edCDMaxLHImg->setObjectName(QStringLiteral("edCDMaxLHImg"));
  edCDMaxLHImg->setFixedWidth(80);
  stCDMaxLHImg = Label(QStringLiteral("Largeur/Hauteur maximale des images (60 à 360 pixels)"),
                       gbContDisc, edCDMaxLHImg);
  cbCDTaillePolice = new QComboBox(gbContDisc);
  cbCDTaillePolice->setObjectName(QStringLiteral("cbCDTaillePolice"));
  for (int size = kSmallestFontSize; size <= kLargestFontSize; ++size)
    cbCDTaillePolice->addItem(QString::number(size));
  cbCDTaillePolice->setFixedWidth(80);
  stCDTaillePolice =
      Label(QStringLiteral("Taille de la police (8 à 12)"), gbContDisc, cbCDTaillePolice);
  content->addWidget(cbCDAffImg, 0, 0, 1, 2);
  content->addWidget(stCDMaxLHImg, 1, 0);
  content->addWidget(edCDMaxLHImg, 1, 1);
  content->addWidget(stCDTaillePolice, 2, 0);
  content->addWidget(cbCDTaillePolice, 2, 1);
  content->setColumnStretch(0, 1);
  page->addWidget(gbContDisc);

  gbArchive = new QGroupBox(QStringLiteral("&Archive des discussions lues"), tsGeneral);
  gbArchive->setObjectName(QStringLiteral("gbArchive"));
  auto* archive = new QGridLayout(gbArchive);
  stArchiveTaille = new QLabel(gbArchive);
  stArchiveTaille->setObjectName(QStringLiteral("stArchiveTaille"));
  btViderArchive = new QPushButton(QStringLiteral("&Vider l'archive"), gbArchive);
  btViderArchive->setObjectName(QStringLiteral("btViderArchive"));
  edArchiveMax =
      new TSpinEdit(gbArchive, kMinArchiveLimitMb, kMaxArchiveLimitMb, 50, kDefaultArchiveLimitMb);
  edArchiveMax->setObjectName(QStringLiteral("edArchiveMax"));
  edArchiveMax->setFixedWidth(80);
  stArchiveMax = Label(QStringLiteral("Taille maximale en Mo (au-delà, les discussions lues "
                                      "il y a le plus longtemps sont effacées)"),
                       gbArchive, edArchiveMax);
  // Wrapped so that this long caption does not set the width of the dialog, whose size is fixed
  // from its hint.
  stArchiveMax->setWordWrap(true);
  archive->addWidget(stArchiveTaille, 0, 0);
  archive->addWidget(btViderArchive, 0, 1);
  archive->addWidget(stArchiveMax, 1, 0);
  archive->addWidget(edArchiveMax, 1, 1);
  archive->setColumnStretch(0, 1);
  page->addWidget(gbArchive);
  page->addStretch();
  connect(btViderArchive, &QPushButton::clicked, this, [this] { btViderArchiveClick(); });

  // The arguments of the signals are dropped; the handlers look up the current node or the field's
  // text again, which lets PrepareOptions and LoadSettings call them directly too.
  connect(tvForum, &QTreeWidget::currentItemChanged, this, [this] { tvForumChange(); });
  connect(edForumCode, &QLineEdit::textChanged, this, [this] { edForumCodeChange(); });
  // clicked comes only from the user, not from setChecked, which is why LoadSettings calls the
  // handler itself.
  connect(cbCDAffImg, &QCheckBox::clicked, this, [this] { cbCDAffImgClick(); });
}

// Must run after BuildGeneralPage, so that this page gets tab index 1 and with it the second
// picture.
void TfmOptions::BuildBonusPage() {
  tsBonus = new QWidget(pcOptions);
  tsBonus->setObjectName(QStringLiteral("tsBonus"));
  pcOptions->addTab(tsBonus, QStringLiteral("Bonus"));
  auto* page = new QVBoxLayout(tsBonus);
  page->setContentsMargins(8, 8, 8, 8);

  gbBonus = new QGroupBox(QStringLiteral("&URL des Bonus"), tsBonus);
  auto* box = new QVBoxLayout(gbBonus);
  tvBonus = new QTreeWidget(gbBonus);
  tvBonus->setObjectName(QStringLiteral("tvBonus"));
  tvBonus->setHeaderHidden(true);
  tvBonus->setEditTriggers(QAbstractItemView::NoEditTriggers);
  box->addWidget(tvBonus, 1);
  auto* url = new QHBoxLayout;
  edBonusURL = new QLineEdit(gbBonus);
  edBonusURL->setObjectName(QStringLiteral("edBonusURL"));
  edBonusURL->setMouseTracking(true);
  // A line edit receives its mouse moves itself, so here the filter sits on the widget and not on
  // a viewport.
  edBonusURL->installEventFilter(this);
  stBonusURL = Label(QStringLiteral("URL"), gbBonus, edBonusURL);
  KeepPlace(stBonusURL);
  KeepPlace(edBonusURL);
  url->addWidget(stBonusURL);
  url->addWidget(edBonusURL, 1);
  box->addLayout(url);
  page->addWidget(gbBonus);

  connect(tvBonus, &QTreeWidget::currentItemChanged, this, [this] { tvBonusChange(); });
  connect(edBonusURL, &QLineEdit::textChanged, this, [this] { edBonusURLChange(); });
}

// Brings the dialog back to its first page and refills both trees. The codes are copied before the
// forum tree is built, because selecting a node shows its code from ForumCodes.
void TfmOptions::PrepareOptions(const std::array<std::string, kForumCount>& forumNames,
                                const std::vector<std::unique_ptr<TEnrForum>>& forums,
                                const QTreeWidget& forumTree, TBigIniFile& ini) {
  pcOptions->PrepareTabImages(true);
  pcOptions->setCurrentWidget(tsGeneral);

  // Bounded by both sizes: with fewer forums than kForumCount, the remaining codes keep what they
  // held.
  for (int i = 0; i < kForumCount && i < static_cast<int>(forums.size()); ++i)
    ForumCodes[i] = forums[i]->Code;

  // The same nodes, pictures and forum numbers; the names in place of the
  // counts the main tree may show.
  tvForum->clear();
  // clone copies a node with all its children, so the main tree keeps its own nodes and tvForum
  // owns the copies.
  for (int i = 0; i < forumTree.topLevelItemCount(); ++i)
    tvForum->addTopLevelItem(forumTree.topLevelItem(i)->clone());
  // The iterator also visits nested nodes, which a loop over the top level would miss.
  for (QTreeWidgetItemIterator it(tvForum); *it; ++it) {
    QTreeWidgetItem* node = *it;
    node->setData(0, Qt::ToolTipRole, QVariant());  // the tree's own hint shows instead
    // A node is a forum when it carries a number from 0 to kForumCount - 1 in UserRole. Other
    // nodes, such as groupings, keep the text they were cloned with.
    const QVariant forum = node->data(0, Qt::UserRole);
    if (forum.isValid() && forum.toInt() >= 0 && forum.toInt() < kForumCount)
      node->setText(0, ToQ(forumNames[forum.toInt()]));
  }
  tvForum->expandAll();
  // In an empty tree this node is null; SelectedForum then gives -1 and the code field is hidden.
  tvForum->setCurrentItem(tvForum->topLevelItem(0));
  tvForumChange();  // also when the first node was already current

  BuildBonusTree(tvBonus, ini);
}

void TfmOptions::LoadSettings(const TEnrParam& params) {
  edPrefURL->setText(ToQ(params.PrefURL));
  edNbDiscPForum->setValue(params.NbDiscPForum);
  edNbMessPDisc->setValue(params.NbMessPDisc);
  edVerifMinutes->setValue(params.CheckMinutes);
  edDelaiLu->setValue(params.ReadDelay);
  cbCDAffImg->setChecked(params.AffImg);
  // Enables or disables the size field to match the box just set.
  cbCDAffImgClick();
  edCDMaxLHImg->setValue(params.MaxLHImg);  // brought to the nearest bound
  // Size 10 gives row 2. Sizes 7 and 14 give -1 and 6, outside the five rows, so nothing is
  // selected and ApplyOptions leaves the stored size alone.
  const int item = params.TaillePolice - kSmallestFontSize;
  cbCDTaillePolice->setCurrentIndex(item >= 0 && item < cbCDTaillePolice->count() ? item : -1);
}

namespace {

// One decimal with a French comma: 1572864 bytes become "1,5 Mo". number writes a point whatever
// the locale, so the replacement always finds it.
QString Megabytes(std::int64_t bytes) {
  return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1)
             .replace(QLatin1Char('.'), QLatin1Char(',')) +
         QStringLiteral(" Mo");
}

}  // namespace

// The archive is borrowed, not owned, and is used again when the button is clicked, so it must
// outlive that use. Null is accepted and means there is no archive.
void TfmOptions::LoadArchive(TArchive* archive, int limitMb) {
  Archive_ = archive;
  edArchiveMax->setValue(limitMb);
  ShowArchiveSize();
}

// Also called when emptying has finished, to turn the button back on and replace the waiting text.
void TfmOptions::ShowArchiveSize() {
  btViderArchive->setEnabled(Archive_ != nullptr);
  stArchiveTaille->setText(Archive_ ? QStringLiteral("Taille de l'archive : ") +
                                          Megabytes(Archive_->FileBytes())
                                    : QStringLiteral("Pas d'archive"));
}

// The null test comes first, so no question is asked when there is nothing to empty. Any answer
// but yes leaves everything as it was.
void TfmOptions::btViderArchiveClick() {
  if (!Archive_ ||
      !TDialogs::AskYesNo(this, QStringLiteral("Options"),
                          QStringLiteral("Vider l'archive ? Toutes les discussions enregistrées "
                                         "seront effacées ; elles ne pourront plus être "
                                         "cherchées ni lues sans le forum.")))
    return;
  // Disabled until ShowArchiveSize runs again, so that a second click cannot start another
  // clearing while this one is pending.
  btViderArchive->setEnabled(false);
  stArchiveTaille->setText(QStringLiteral("L'archive est vidée…"));
  // The dialog may be destroyed before Clear reports back; the QPointer then turns null and the
  // update is skipped.
  QPointer<TfmOptions> self(this);
  Archive_->Clear([self](bool) {
    // Queued on qApp so that the test of self and the work on the widgets happen in the
    // application's thread, whichever thread calls back. The context is qApp because the dialog
    // may be gone by then. The success flag is ignored: the size is read afresh either way.
    QMetaObject::invokeMethod(
        qApp,
        [self] {
          if (self) self->ShowArchiveSize();
        },
        Qt::QueuedConnection);
  });
}

// Folds three cases into -1: no current node, a node without a number, and a number out of range.
// Callers can index ForumCodes with any other result.
int TfmOptions::SelectedForum() const {
  const QTreeWidgetItem* node = tvForum->currentItem();
  if (!node) return -1;
  const QVariant forum = node->data(0, Qt::UserRole);
  const int i = forum.isValid() ? forum.toInt() : -1;
  return i >= 0 && i < kForumCount ? i : -1;
}

void TfmOptions::tvForumChange() {
  const int forum = SelectedForum();
  stForumCode->setVisible(forum >= 0);
  edForumCode->setVisible(forum >= 0);
  if (forum < 0) return;
  // setText emits textChanged at once, which enters edForumCodeChange before this line's successor
  // returns. The flag makes that call do nothing, so merely showing a code does not write it back.
  Filling_ = true;
  edForumCode->setText(ToQ(ForumCodes[forum]));
  Filling_ = false;
}

// Stores each edit at once, so moving to another node loses nothing. The text is not checked until
// accept.
void TfmOptions::edForumCodeChange() {
  const int forum = SelectedForum();
  if (Filling_ || forum < 0) return;
  ForumCodes[forum] = FromQ(edForumCode->text());
}

// Works on the node under the pointer, not the current one, and reads ForumCodes, so a code just
// edited already shows. Away from a forum node the hint passed on is empty.
void TfmOptions::tvForumMouseMove(const QPoint& viewportPos) {
  QString hint;
  if (const QTreeWidgetItem* node = tvForum->itemAt(viewportPos)) {
    const QVariant forum = node->data(0, Qt::UserRole);
    if (forum.isValid() && forum.toInt() >= 0 && forum.toInt() < kForumCount)
      hint = ForumCodeHint(node->text(0), ForumCodes[forum.toInt()]);
  }
  SetHintIfChanged(tvForum->viewport(), hint);
}

void TfmOptions::cbCDAffImgClick() {
  const bool on = cbCDAffImg->isChecked();
  stCDMaxLHImg->setEnabled(on);
  edCDMaxLHImg->setEnabled(on);
  // The focus moves only on a visible dialog, as after a click; filling the fields before it is
  // shown leaves the focus alone.
  if (isVisible() && on) edCDMaxLHImg->setFocus();
}

// Works like tvForumChange, but the text comes straight from the catalogue: there is no copy held
// by the dialog.
void TfmOptions::tvBonusChange() {
  const int entry = BonusEntryOf(tvBonus->currentItem());
  stBonusURL->setVisible(entry >= 0);
  edBonusURL->setVisible(entry >= 0);
  if (entry < 0) return;
  Filling_ = true;
  edBonusURL->setText(ToQ(BonusCatalogue()[entry].Url));
  Filling_ = false;
}

void TfmOptions::edBonusURLChange() {
  QTreeWidgetItem* node = tvBonus->currentItem();
  const int entry = BonusEntryOf(node);
  if (Filling_ || entry < 0) return;
  // Nothing in this class puts the old address back on Annuler; ApplyOptions is the step that
  // stores the addresses in the ini file.
  BonusCatalogue()[entry].Url = FromQ(edBonusURL->text());
  SetBonusEntryOf(node, entry);  // the node's hint shows the new address
}

void TfmOptions::edBonusURLMouseMove() {
  SetHintIfChanged(edBonusURL, BonusUrlHint(edBonusURL->text()));
}

int TfmOptions::pcOptions_OnGetImageIndex(int index) const { return index; }

void TfmOptions::accept() {
  // A code names files in the cache folder: it must not lead out of it.
  for (const std::string& code : ForumCodes)
    if (!code.empty() && !IsPlainName(code)) {
      TDialogs::ShowError(this, QStringLiteral("Options"),
                          QStringLiteral("Le code de forum « %1 » n'est pas valable : "
                                         "il ne peut contenir ni « / » ni « \\ "
                                         "», ni être « . » ou « .. ».")
                              .arg(ToQ(code)));
      // Leaving without QDialog::accept keeps the dialog open with the edits intact.
      return;
    }
  QDialog::accept();
}

// Goes through the virtual slots, so Return meets the same check as the OK button.
void TfmOptions::FormKeyDown(int key) {
  if (key == Qt::Key_Escape)
    reject();
  else if (key == Qt::Key_Return)
    accept();
}

// Only looks on: the event is passed to the base class afterwards, so the tree and the field still
// handle their moves.
bool TfmOptions::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove) {
    if (watched == tvForum->viewport())
      tvForumMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
    else if (watched == edBonusURL)
      edBonusURLMouseMove();
  }
  return QDialog::eventFilter(watched, event);
}

void TfmOptions::showEvent(QShowEvent* event) {
  // rect() starts at 0,0, so the difference of the centres is the top left corner: a 460 by 600
  // dialog on a 1920 by 1040 area at the origin goes to (730, 220).
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  QDialog::showEvent(event);
}

void ApplyOptions(const TfmOptions& dialog, TMainState& state) {
  TEnrParam& p = state.Params;
  p.PrefURL = FromQ(dialog.edPrefURL->text());
  // Same index and same bounds as the copy made in PrepareOptions, so each code returns to the
  // forum it came from.
  for (int i = 0; i < kForumCount && i < static_cast<int>(state.Forums.size()); ++i)
    state.Forums[i]->Code = dialog.ForumCodes[i];
  p.NbDiscPForum = dialog.edNbDiscPForum->Value();
  p.NbMessPDisc = dialog.edNbMessPDisc->Value();
  p.CheckMinutes = dialog.edVerifMinutes->Value();
  p.ReadDelay = dialog.edDelaiLu->Value();
  p.AffImg = dialog.cbCDAffImg->isChecked();
  p.MaxLHImg = dialog.edCDMaxLHImg->Value();
  // With no size chosen (one stored by hand outside the list) the size stays.
  if (const int item = dialog.cbCDTaillePolice->currentIndex(); item >= 0)
    p.TaillePolice = item + kSmallestFontSize;
  StoreBonusAddresses(*state.IniFile);
  // p refers to state.Params itself, so the fields must all be written before these calls for the
  // state to work with the new values.
  state.TakeOptions();
  state.ApplyFontSize();
  // The old limit is kept for the comparison below. Going from 500 to 200 trims at once; going
  // from 200 to 500 needs no trimming.
  const int before = state.ArchiveLimitMb;
  state.ArchiveLimitMb = dialog.edArchiveMax->Value();
  state.ApplyArchiveLimit();
  if (state.ArchiveLimitMb < before) state.Archive->TrimNow();
}

}  // namespace qfb
