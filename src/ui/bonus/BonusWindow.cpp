/*
 * Shows a catalogue tree beside a list of what the chosen node yields. A node without a page has
 * its children listed; one with a page starts a fetch, whose callback scrapes the file into rows
 * and ResultUrls_. Rows and ResultUrls_ share their indexes, which is how a clicked row becomes an
 * address, and an empty ResultUrls_ marks a folder listing. Both paths turn the list's painting
 * off, fill it, set the columns and end in ShowResults, which turns painting on again. SearchPos_
 * holds the row of the last match and goes back to -1 when the rows or the searched text change.
 */
#include "ui/bonus/BonusWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <memory>

#include "bonus/BonusCatalogue.h"
#include "bonus/ScrapeFrame.h"
#include "forum/Search.h"
#include "net/FetchPage.h"
#include "settings/Contacts.h"
#include "settings/MainState.h"
#include "text/FileRead.h"
#include "text/Win1252.h"
#include "ui/common/Dialogs.h"
#include "ui/common/FailureText.h"
#include "ui/common/Notice.h"
#include "ui/common/OpenUrl.h"
#include "ui/common/QtText.h"
#include "ui/common/BonusTree.h"
#include "ui/controls/ExpColPanel.h"
#include "ui/common/FetchRunner.h"
#include "ui/common/Flash.h"
#include "ui/common/Pictures.h"

namespace qfb {

namespace {

// Fetches of pages to display pass kBlue with their request; the download of a PDF to be saved
// passes kRed.
constexpr TColour kBlue = 0xFF0000;
constexpr TColour kRed = 0x0000FF;
constexpr int kSearchBarMinWidth = 376;
// Column 0 of a scraped row keeps its number of sub-items under this role, because the columns of
// the list do not tell how many the row was given.
constexpr int kSubItemCountRole = Qt::UserRole + 2;

// Sunday is at index 0, while DayOfWeek counts it as 1; SetColumns subtracts 1 before it looks a
// name up here.
const char* const kWeekdays[7] = {"dimanche", "lundi",    "mardi", "mercredi",
                                  "jeudi",    "vendredi", "samedi"};

// Report-style list lines between rows and columns.
class TGridLinesDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The cell is painted first so that its background cannot cover the lines. The painter is shared
  // with the other cells, hence the save and restore around the change of pen.
  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(p, option, index);
    p->save();
    p->setPen(QColor(0xd8, 0xd8, 0xd8));
    p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    p->drawLine(option.rect.topRight(), option.rect.bottomRight());
    p->restore();
  }
};

// The geometry is absolute, as no layout manages these bars; what must follow the window's width
// is moved in resizeEvent. The parent owns the button.
QToolButton* Button(QWidget* parent, const QString& caption, int x, int y, int w, int h) {
  auto* b = new QToolButton(parent);
  b->setText(caption);
  b->setAutoRaise(true);
  b->setGeometry(x, y, w, h);
  return b;
}

}  // namespace

TfmBonus::TfmBonus(QWidget* parent, TMainState& state, const QString& separator)
    : QDialog(parent), State_(state), Separator_(separator) {
  setObjectName(QStringLiteral("fmBonus"));
  setWindowTitle(QStringLiteral("Bonus"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  QFont f(QStringLiteral("Tahoma"));
  f.setPointSize(8);
  setFont(f);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  spVert = new QSplitter(Qt::Horizontal, this);
  spVert->setHandleWidth(3);
  spVert->setChildrenCollapsible(false);
  layout->addWidget(spVert, 1);

  tvBonus = new QTreeWidget(spVert);
  tvBonus->setObjectName(QStringLiteral("tvBonus"));
  tvBonus->setHeaderHidden(true);
  tvBonus->setIndentation(19);
  tvBonus->setMinimumWidth(241);
  tvBonus->setEditTriggers(QAbstractItemView::NoEditTriggers);

  // The results are hidden inside a room of their own, which the splitter
  // always shows: an empty list must not give the tree the whole window.
  auto* room = new QWidget(spVert);
  auto* roomLayout = new QVBoxLayout(room);
  roomLayout->setContentsMargins(0, 0, 0, 0);
  pnResultat = new QWidget(room);
  pnResultat->setObjectName(QStringLiteral("pnResultat"));
  roomLayout->addWidget(pnResultat);
  stEchec = new TNotice(room);
  // While hidden, the panel still takes its space in the room's layout, so it keeps its size when
  // a notice, which is handed pnResultat, is shown in its stead.
  QSizePolicy keep = pnResultat->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  pnResultat->setSizePolicy(keep);
  auto* right = new QVBoxLayout(pnResultat);
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(0);
  BuildSearchBar();
  right->addWidget(pnRecherche);

  lvResultat = new QTreeWidget(pnResultat);
  lvResultat->setObjectName(QStringLiteral("lvResultat"));
  lvResultat->setRootIsDecorated(false);
  lvResultat->setUniformRowHeights(true);
  lvResultat->setSelectionMode(QAbstractItemView::SingleSelection);
  lvResultat->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvResultat->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvResultat->header()->setSectionsClickable(false);
  lvResultat->header()->setStretchLastSection(true);
  lvResultat->setItemDelegate(new TGridLinesDelegate(lvResultat));
  // Without tracking, move events arrive only while a button is held, and the hand cursor set in
  // eventFilter would not follow the mouse.
  lvResultat->viewport()->setMouseTracking(true);
  lvResultat->viewport()->installEventFilter(this);
  right->addWidget(lvResultat, 1);
  // Extra width goes to the results at index 1; the tree keeps its own.
  spVert->setStretchFactor(1, 1);
  // A style sheet would take the Tahoma font away from the children.
  QSplitterHandle* handle = spVert->handle(1);
  // The handle paints the palette's Window colour only when it fills its background. Handle 1 is
  // the one between the tree and the results.
  handle->setAutoFillBackground(true);
  QPalette navy = handle->palette();
  navy.setColor(QPalette::Window, QColor(0, 0, 0x80));
  handle->setPalette(navy);
  spVert->setSizes({241, 780});

  pnCommandes = new QWidget(this);
  pnCommandes->setFixedHeight(41);
  btSuggestions = Button(pnCommandes, QStringLiteral("&Suggestions..."), 8, 8, 105, 25);
  ggBonus = new QProgressBar(pnCommandes);
  ggBonus->setObjectName(QStringLiteral("ggBonus"));
  ggBonus->setTextVisible(false);
  ggBonus->setGeometry(120, 8, 801, 25);
  ggBonus->hide();
  btQuitter = Button(pnCommandes, QStringLiteral("&Quitter"), 928, 8, 81, 25);
  btQuitter->setObjectName(QStringLiteral("btQuitter"));  // a download lets it through
  layout->addWidget(pnCommandes);
  Runner_ = std::make_unique<TFetchRunner>(this, State_, ggBonus);

  // Must come before BuildBonusTree: the selection of the root reaches tvBonusChange through these
  // connections, and that method needs the list and the notice to exist.
  ConnectControls();

  resize(1024, 600);
  // 241 for the tree, 3 for the splitter's handle and 376 for the search bar: 620 pixels at least.
  setMinimumSize(tvBonus->minimumWidth() + 3 + kSearchBarMinWidth, 400);
  // Comes after resize, since it uses the new size: on a 1920 by 1080 screen at the origin, (959,
  // 539) less (511, 299) places the window at (448, 240).
  if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
  BuildBonusTree(tvBonus, *State_.IniFile);  // selects the root: lists its children
}

// "&Recherche" over the results, and the copy button, on a folding bar.
void TfmBonus::BuildSearchBar() {
  pnRecherche = new TExpColPanel(pnResultat);
  pnRecherche->setObjectName(QStringLiteral("pnRecherche"));
  pnRecherche->SetAlign(TExpColPanel::alTop);
  pnRecherche->SetArrowsColor(Qt::blue);
  pnRecherche->SetLargHautRef(41);
  auto* label = new QLabel(QStringLiteral("&Recherche"), pnRecherche);
  label->move(8, 11);
  label->adjustSize();
  // The bar is laid out for Tahoma's widths; a wider caption moves the rest.
  const int dx = std::max(0, label->x() + label->width() + 4 - 64);
  // With a label 50 pixels wide, dx is 0 and the field starts at 64. At 60 pixels, dx is 8 + 60 +
  // 4 - 64 = 8, and the field and the three buttons all move right by 8.
  edRecherche = new QLineEdit(pnRecherche);
  edRecherche->setObjectName(QStringLiteral("edRecherche"));
  edRecherche->setGeometry(64 + dx, 8, 161, 21);
  // The buddy is what makes the label's Alt shortcut put the focus in the field.
  label->setBuddy(edRecherche);
  btRechPrec = Button(pnRecherche, QString(), 232 + dx, 8, 20, 20);
  btRechPrec->setObjectName(QStringLiteral("btRechPrec"));
  btRechPrec->setIcon(ButtonPicture(TButtonPicture::Previous));
  btRechSuiv = Button(pnRecherche, QString(), 252 + dx, 8, 20, 20);
  btRechSuiv->setObjectName(QStringLiteral("btRechSuiv"));
  btRechSuiv->setIcon(ButtonPicture(TButtonPicture::Next));
  btRechPrec->setEnabled(false);
  btRechSuiv->setEnabled(false);
  btCopierPP = Button(pnRecherche, QStringLiteral("&Copier"), 288 + dx, 8, 81, 20);
  btCopierPP->setObjectName(QStringLiteral("btCopierPP"));
}

void TfmBonus::ConnectControls() {
  connect(tvBonus, &QTreeWidget::currentItemChanged, this, [this] { tvBonusChange(); });
  // The arrows only move the selection (each row passed would start the
  // browser); a click or Enter opens.
  connect(lvResultat, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    if (item) OpenResult(lvResultat->indexOfTopLevelItem(item));
  });
  lvResultat->installEventFilter(this);
  // The page chosen again after it failed: asked again. Only a click that
  // began on it: the release of the click that chose it comes after its
  // download.
  tvBonus->viewport()->installEventFilter(this);
  connect(tvBonus, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    if (!PressedOnCurrent_ || !item || item != tvBonus->currentItem()) return;
    // An empty notice means that the last display had no failure to report, so clicking a page
    // already listed starts no new download.
    if (!stEchec->Text().isEmpty()) tvBonusChange();
  });
  connect(spVert, &QSplitter::splitterMoved, this, [this] { spVertMoved(); });
  connect(pnRecherche, &TExpColPanel::OnExpanded, this, [this] { edRecherche->setFocus(); });
  connect(edRecherche, &QLineEdit::textChanged, this, [this] {
    // A changed text makes the next search start from the selected row, or from an end of the
    // list, instead of from the last match.
    UpdateSearchButtons();
    SearchPos_ = -1;
  });
  edRecherche->installEventFilter(this);
  connect(btRechSuiv, &QToolButton::clicked, this, [this] { FindInResults(true); });
  connect(btRechPrec, &QToolButton::clicked, this, [this] { FindInResults(false); });
  connect(btCopierPP, &QToolButton::clicked, this, [this] { btCopierPPClick(); });
  connect(btQuitter, &QToolButton::clicked, this, &QDialog::close);
  connect(btSuggestions, &QToolButton::clicked, this, [] {
    OpenAddress(QStringLiteral("mailto:%1?subject=QFB v 1.00, suggestions Bonus")
                    .arg(QString::fromLatin1(kSuggestionMail)));
  });
}

// Defined here because the header only declares TFetchRunner, and the unique_ptr needs the
// complete type to delete it.
TfmBonus::~TfmBonus() = default;

// Starts a fetch and returns; the outcome comes through done, with the file's path when the code
// is kReady and an empty string otherwise. Callers must therefore test for an empty path.
void TfmBonus::Fetch(const std::string& address, const std::string& localFile, TColour colour,
                     std::function<void(const std::string&)> done) {
  TFetchRequest req;
  req.Kind = TPageKind::kOther;
  req.Gauge = Runner_->Gauge();
  req.Colour = colour;
  req.Address = address;
  req.LocalFile = localFile;
  Runner_->Start(req, nullptr, [this, done = std::move(done)](const TFetchResult& r) {
    // Stored before done runs, because ShowPage builds its failure text from LastFetch_.
    LastFetch_ = r;
    done(r.Code == TFetchCode::kReady ? r.Path : std::string());
  });
}

QString TfmBonus::NoticeText() const { return stEchec->Text(); }

// Runs on each change of the current node, and again for a click on a failed page. The old
// addresses and rows go at once, before the new page arrives, so no stale row can be opened in the
// meantime. A null node counts as a folder without children.
void TfmBonus::tvBonusChange() {
  ResultUrls_.clear();
  {
    const QSignalBlocker block(lvResultat);
    lvResultat->clear();
  }
  QTreeWidgetItem* node = tvBonus->currentItem();
  const int entry = BonusEntryOf(node);
  // CurrentEntry_ keeps the last page's number here. That does no harm, since OpenResult looks at
  // ResultUrls_ first and returns before reading CurrentEntry_ when it is empty.
  if (entry < 0) {
    lvResultat->setUpdatesEnabled(false);
    ListChildren(node);
    SetColumns(0);
    ShowResults(QString());
    return;
  }
  CurrentEntry_ = entry;
  const TEnrBonus& e = BonusCatalogue()[entry];
  const std::string address = BonusPageUrl(entry, e.Url, Today());
  // The node's text is taken when the page is asked for, so the callback does not depend on a tree
  // item still being there.
  Fetch(address, State_.LocalDir + BonusOfflineFiles()[entry], kBlue,
        [this, entry, nodeText = FromQ(node->text(0))](const std::string& file) {
          ShowPage(entry, nodeText, file);
        });
}

// Fills the list from a fetched file. An empty file name skips the scraping, and the list stays
// empty, which leads to the failure notice below.
void TfmBonus::ShowPage(int entry, const std::string& nodeText, const std::string& file) {
  const TEnrBonus& e = BonusCatalogue()[entry];
  lvResultat->setUpdatesEnabled(false);
  if (!file.empty()) {
    TScrapeContext ctx;
    ReadFileLines(file, ctx.PageLines);
    ctx.CurrentEntry = entry;
    // The scraper gets the catalogue's address, not the one BonusPageUrl made for today.
    ctx.Url = e.Url;
    ctx.NodeImage = BonusImage(entry);
    ctx.NodeText = nodeText;
    RunScraper(ctx);
    // Online, the file has served once its lines are in ctx. Offline it is kept, since it can be
    // the one under LocalDir that later visits read again.
    if (State_.Online) std::filesystem::remove(file);
    // Must precede the AddRow calls, which look up each row's address in ResultUrls_ for its
    // tooltip.
    ResultUrls_ = std::move(ctx.ResultUrls);
    for (const TBonusRow& row : ctx.Rows) AddRow(row);
  }
  QString notice;
  // Covers a failed fetch as well as a page that was read but gave no rows.
  if (lvResultat->topLevelItemCount() == 0)
    notice = FailureText(TFailedPage::Bonus, LastFetch_, Runner_->LastStopped());
  // Comes after the rows: the first caption shows their count, and the widths are measured on
  // their contents.
  SetColumns(e.ColumnLayout);
  ShowResults(notice);
}

// Last step of both a folder listing and a page. Visibility depends on the rows alone, so a folder
// without children hides the panel without any notice. The search position is dropped because it
// was an index into the former rows.
void TfmBonus::ShowResults(const QString& notice) {
  lvResultat->setUpdatesEnabled(true);
  SearchPos_ = -1;
  pnResultat->setVisible(lvResultat->topLevelItemCount() > 0);
  if (notice.isEmpty())
    stEchec->Clear();
  else
    stEchec->Show(notice, pnResultat);
}

// Appends one scraped row. Its texts may go beyond the current column count, since the item keeps
// them until SetColumns makes the columns.
void TfmBonus::AddRow(const TBonusRow& row) {
  auto* item = new QTreeWidgetItem(lvResultat);
  item->setText(0, ToQ(row.Caption));
  item->setIcon(0, BonusPicture(row.Image));
  for (size_t i = 0; i < row.SubItems.size(); ++i)
    item->setText(static_cast<int>(i) + 1, ToQ(row.SubItems[i]));
  item->setData(0, kSubItemCountRole, static_cast<int>(row.SubItems.size()));
  // The new item is already in the list, so the last index is its own and also that of its
  // address. A row beyond the end of ResultUrls_ gets no tooltip, and OpenResult ignores it.
  const int index = lvResultat->topLevelItemCount() - 1;
  if (index < static_cast<int>(ResultUrls_.size())) {
    const QString hint = ToQ(BonusHintText(row.Caption, ResultUrls_[index]));
    // One pass per filled column: a row with 3 sub-items gets the tooltip on columns 0 to 3.
    for (int c = 0; c < std::max<int>(1, static_cast<int>(row.SubItems.size()) + 1); ++c)
      item->setToolTip(c, hint);
  }
}

// Rows follow the order of the children, because OpenResult uses the row number as the child's
// index. No sub-item count is stored, so ListText reads 0 and writes just the caption.
void TfmBonus::ListChildren(QTreeWidgetItem* node) {
  if (!node) return;
  for (int i = 0; i < node->childCount(); ++i) {
    auto* item = new QTreeWidgetItem(lvResultat);
    item->setText(0, node->child(i)->text(0));
    item->setIcon(0, node->child(i)->icon(0));
  }
}

// Layout 5 is built here, with a town and then a day and a temperature column for each of five
// days; the others come from the catalogue's table. A layout outside the table leaves a single
// column without a new caption.
void TfmBonus::SetColumns(int layout) {
  QStringList captions;
  if (layout == 5) {
    captions << QStringLiteral("Ville");
    // On a Wednesday DayOfWeek gives 4: the first day is (4 - 1 + 0) % 7 = 3, "mercredi", and the
    // fifth is (4 - 1 + 4) % 7 = 0, "dimanche".
    const int today = DayOfWeek(Today());  // 1 = Sunday
    for (int d = 0; d < 5; ++d)
      captions << QString::fromLatin1(kWeekdays[(today - 1 + d) % 7]) << QStringLiteral("t°");
  } else if (layout >= 0 && layout < kBonusLayoutCount) {
    const TEnrCol& col = BonusColumnLayouts()[layout];
    for (int i = 0; i < col.Count; ++i) captions << ToQ(col.Captions[i]);
  }
  if (!captions.isEmpty())
    captions[0] = QStringLiteral("%1 (%2)").arg(captions[0]).arg(lvResultat->topLevelItemCount());
  lvResultat->setColumnCount(std::max<int>(1, static_cast<int>(captions.size())));
  lvResultat->setHeaderLabels(captions);
  // The last column is left out because the header stretches it to fill the remaining width.
  for (int c = 0; c + 1 < captions.size(); ++c) lvResultat->resizeColumnToContents(c);
}

// Acts on a row according to what the list holds: a folder's child is selected in the tree, a
// weather row is filled with its days, a PDF is saved, and another address goes to the browser, or
// to the title when offline.
void TfmBonus::OpenResult(int row) {
  if (row < 0) return;
  if (ResultUrls_.empty()) {
    // A folder listing: go one level down, once the list's own signal is over.
    QTimer::singleShot(0, this, [this, row] {
      // The node is read again and the row checked against it when the timer fires, as the
      // selection may have moved since the click.
      QTreeWidgetItem* node = tvBonus->currentItem();
      if (node && row < node->childCount()) tvBonus->setCurrentItem(node->child(row));
    });
    return;
  }
  if (row >= static_cast<int>(ResultUrls_.size())) return;
  // A copy, so the address does not depend on ResultUrls_ while the file dialog or the fetch runs.
  const std::string address = ResultUrls_[row];
  if (CurrentEntry_ == kBonusWeatherEntry) {
    ShowWeatherDetails(address, row);
  } else if (IsPdf(address)) {
    // The name proposed is what follows the last slash: "a/b/plan.pdf" gives "plan.pdf". Without a
    // slash the whole address is proposed.
    const size_t slash = address.rfind('/');
    const std::string name = slash == std::string::npos ? address : address.substr(slash + 1);
    const QString target = TDialogs::AskSaveFileName(this, ToQ(name));
    // An empty name means the dialog was cancelled, and nothing is fetched.
    if (!target.isEmpty()) {
      Fetch(address, std::string(), kRed, [this, target](const std::string& file) {
        if (file.empty()) {
          TDialogs::ShowCritical(this, QStringLiteral("Erreur"),
                                 QStringLiteral("Fichier non trouvé."));
          return;
        }
        std::error_code ec;
        const std::filesystem::path to(target.toStdString());
        std::filesystem::remove(to, ec);
        // A successful rename clears ec, so an error from the remove above, such as for a locked
        // target, does not count by itself; only the rename decides whether a copy is needed.
        std::filesystem::rename(file, to, ec);
        if (ec) {  // another file system: copy instead
          std::filesystem::copy_file(file, to, ec);
          std::filesystem::remove(file, ec);
        }
      });
    }
  } else if (State_.Online) {
    OpenAddress(ToQ(address));
  } else {
    setWindowTitle(ToQ(address) + QLatin1Char(' ') + QString::fromStdString(DateTimeText(Now())));
  }
  // The next search starts from the selected row rather than from the last match.
  SearchPos_ = -1;
}

// Fetches the detail page of one town. The local file is one of WeatherOfflineFiles, with the
// runner's RandomSample(2) as its index.
void TfmBonus::ShowWeatherDetails(const std::string& address, int row) {
  const std::string local = State_.LocalDir + WeatherOfflineFiles()[Runner_->RandomSample(2)];
  Fetch(address, local, kBlue,
        [this, row](const std::string& file) { ShowWeatherDays(file, row); });
}

// Replaces the sub-items of one row in place. When the fetch failed or the page could not be read,
// the row keeps the texts it had.
void TfmBonus::ShowWeatherDays(const std::string& file, int row) {
  if (file.empty()) return;
  TStringList lines;
  ReadFileLines(file, lines);
  std::array<TEnrTempsMinMax, 5> days;
  // The result is kept rather than tested at once, so that the online file is removed whether or
  // not the reading succeeded.
  const bool read = ReadWeatherDays(lines, days);
  if (State_.Online) std::filesystem::remove(file);
  QTreeWidgetItem* item = lvResultat->topLevelItem(row);
  if (!read || !item) return;
  const std::vector<std::string> sub = WeatherSubItems(days);
  // All old texts are cleared first, as the new list may be shorter than the former one.
  for (int c = 1; c < lvResultat->columnCount(); ++c) item->setText(c, QString());
  for (size_t i = 0; i < sub.size(); ++i) item->setText(static_cast<int>(i) + 1, ToQ(sub[i]));
  // Without the new count, ListText would copy as many columns as the row had before.
  item->setData(0, kSubItemCountRole, static_cast<int>(sub.size()));
  // With the 11 columns of layout 5 this sizes columns 1 to 9; column 10 is the last one and
  // stretches.
  for (int c = 1; c <= 10 && c + 1 < lvResultat->columnCount(); ++c)
    lvResultat->resizeColumnToContents(c);
}

// Looks for the trimmed text in the first column only, ignoring case by putting both sides in
// upper case. It starts next to the last match, or next to the selected row when there is none,
// and goes round the list at most once.
bool TfmBonus::FindInResults(bool forward) {
  const std::string needle = UpperCase(Trim(FromQ(edRecherche->text())));
  const int n = lvResultat->topLevelItemCount();
  // Leaves before first is computed: with no rows there is no valid index to start from.
  if (n == 0) return false;
  int start = SearchPos_;
  if (start == -1) {
    QTreeWidgetItem* sel = lvResultat->currentItem();
    if (sel && sel->isSelected()) start = lvResultat->indexOfTopLevelItem(sel);
  }
  // With neither a match nor a selection, a forward search tests row 0 first and a backward one
  // row n - 1. Otherwise the starting row itself is tested last, so a lone match is found again.
  const int first = start == -1 ? (forward ? 0 : n - 1) : StepCyclic(start, n, forward);
  int i = first;
  do {
    QTreeWidgetItem* item = lvResultat->topLevelItem(i);
    if (UpperCase(FromQ(item->text(0))).find(needle) != std::string::npos) {
      SearchPos_ = i;
      lvResultat->scrollToItem(item);
      // Repaints at once, so that the scrolled row is on the screen before it is flashed.
      lvResultat->viewport()->repaint();
      QRect r = lvResultat->visualItemRect(item);
      // Widened from the item's own rectangle to the whole viewport, so the flash covers the full
      // row.
      r.setLeft(0);
      r.setRight(lvResultat->viewport()->width());
      FlashRect(lvResultat->viewport(), r);
      return true;
    }
    i = StepCyclic(i, n, forward);
  } while (i != first);
  return false;
}

// Each cell is followed by the separator, the last one too, and each line ends in CR LF. The
// header writes every column, whereas a row with 2 sub-items writes 3 cells however many columns
// there are.
QString TfmBonus::ListText() const {
  QString s;
  const QTreeWidgetItem* head = lvResultat->headerItem();
  for (int c = 0; c < lvResultat->columnCount(); ++c) s += head->text(c) + Separator_;
  s += QStringLiteral("\r\n");
  for (int r = 0; r < lvResultat->topLevelItemCount(); ++r) {
    const QTreeWidgetItem* item = lvResultat->topLevelItem(r);
    // A row writes only the sub-items it was given.
    const int count = item->data(0, kSubItemCountRole).toInt();
    for (int c = 0; c <= count; ++c) s += item->text(c) + Separator_;
    s += QStringLiteral("\r\n");
  }
  return s;
}

void TfmBonus::btCopierPPClick() { QGuiApplication::clipboard()->setText(ListText()); }

// Blank text disables both arrows; Enter in the field obeys the same state, since eventFilter
// checks btRechSuiv.
void TfmBonus::UpdateSearchButtons() {
  const bool on = !edRecherche->text().trimmed().isEmpty();
  btRechSuiv->setEnabled(on);
  btRechPrec->setEnabled(on);
}

// Dragging the splitter must not squeeze the search bar below 376 pixels, so the window grows
// instead. With the tree at 400, the width becomes 400 + 3 + 376 = 779, which is also the new
// minimum.
void TfmBonus::spVertMoved() {
  if (pnRecherche->width() < kSearchBarMinWidth)
    resize(tvBonus->width() + 3 + kSearchBarMinWidth, height());
  setMinimumWidth(tvBonus->width() + 3 + kSearchBarMinWidth);
}

void TfmBonus::keyPressEvent(QKeyEvent* e) {
  // Escape takes the same way out as btQuitter, through close(), instead of QDialog's own handling
  // of the key.
  if (e->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TfmBonus::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // Keeps the button at the right edge and the gauge short of it. At a width of 1024 the gauge
  // runs from 120 to 929 and the button starts at 936.
  ggBonus->setGeometry(120, 8, std::max(0, pnCommandes->width() - 215), 25);
  btQuitter->move(pnCommandes->width() - 88, 8);
}

// Sees the events of the search field, the tree and the list before they do. Returning true stops
// an event there; the mouse branches only take note and let it pass.
bool TfmBonus::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edRecherche && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      // Enter searches forward, Ctrl+Enter backward.
      if (btRechSuiv->isEnabled()) FindInResults(!(key->modifiers() & Qt::ControlModifier));
      return true;  // Enter must not close the dialog
    }
  } else if (watched == tvBonus->viewport() && event->type() == QEvent::MouseButtonPress) {
    const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
    // The filter runs before the tree handles the press, so this compares with the node that was
    // current until now. The itemClicked handler relies on it to tell a repeated click from the
    // one that chose the node.
    PressedOnCurrent_ = tvBonus->itemAt(pos) == tvBonus->currentItem();
  } else if (watched == lvResultat && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      QTreeWidgetItem* item = lvResultat->currentItem();
      // A current row that is not selected opens nothing, though the key is still consumed.
      if (item && item->isSelected()) OpenResult(lvResultat->indexOfTopLevelItem(item));
      return true;  // not the dialog's default button
    }
  } else if (watched == lvResultat->viewport() && event->type() == QEvent::MouseMove) {
    const auto* m = static_cast<QMouseEvent*>(event);
    const bool onRow = lvResultat->itemAt(m->position().toPoint()) != nullptr;
    lvResultat->viewport()->setCursor(onRow ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace qfb
