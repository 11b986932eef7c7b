/*
 * Builds the archive search window and runs its searches. A click or Return freezes the fields
 * into Last_, and Ask sends that query with an offset to Archive_, whose answer is queued back to
 * the application's thread and lands in TakeResult. There the hits go to Model, whose MoreWanted
 * signal leads back to Ask for the next page. Asked_ numbers the requests so that only the answer
 * to the latest one counts. Opening a hit is left to whoever receives OpenAsked.
 */
#include "ui/archive/ArchiveWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "settings/Archive.h"
#include "ui/archive/ArchiveHitsModel.h"
#include "ui/common/QtText.h"

namespace qfb {

namespace {

// The date fields' lowest day stands for "no day".
const QDate kNoDay(2000, 1, 1);

// At its minimum date the field shows the special text, a dash, in place of the date, so it starts
// out looking empty.
QDateEdit* DayField(QWidget* parent, const char* name) {
  auto* d = new QDateEdit(parent);
  d->setObjectName(QString::fromLatin1(name));
  d->setCalendarPopup(true);
  d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  d->setMinimumDate(kNoDay);
  d->setSpecialValueText(QStringLiteral("—"));
  d->setDate(kNoDay);
  return d;
}

// The day 01/01/2000 itself cannot be a bound, since it reads as no day. A field at 31/12/2004
// with plusDays 1 gives the start of 01/01/2005, one unit of TDateTime being a day.
std::optional<TDateTime> Day(const QDateEdit* field, int plusDays) {
  const QDate d = field->date();
  if (d <= kNoDay) return std::nullopt;
  TDateTime v = 0;
  if (!EncodeDate(d.year(), d.month(), d.day(), v)) return std::nullopt;
  return v + plusDays;
}

}  // namespace

// The window keeps a reference to archive, which must outlive it.
TfmArchive::TfmArchive(QWidget* parent, TArchive& archive,
                       const std::vector<std::pair<std::string, QString>>& forums)
    : QWidget(parent, Qt::Window), Archive_(archive) {
  setObjectName(QStringLiteral("fmArchive"));
  setWindowTitle(QStringLiteral("Rechercher dans l'archive"));
  auto* layout = new QVBoxLayout(this);

  auto* query = new QHBoxLayout;
  edRecherche = new QLineEdit(this);
  edRecherche->setObjectName(QStringLiteral("edRecherche"));
  edRecherche->setPlaceholderText(
      QStringLiteral("des mots, « une phrase exacte » entre guillemets, un début de mot*"));
  auto* label = new QLabel(QStringLiteral("&Rechercher"), this);
  label->setBuddy(edRecherche);
  btChercher = new QPushButton(QStringLiteral("&Chercher"), this);
  btChercher->setObjectName(QStringLiteral("btChercher"));
  query->addWidget(label);
  query->addWidget(edRecherche, 1);
  query->addWidget(btChercher);
  layout->addLayout(query);

  auto* filters = new QHBoxLayout;
  cbForum = new QComboBox(this);
  cbForum->setObjectName(QStringLiteral("cbForum"));
  cbForum->addItem(QStringLiteral("Tous les forums"), QString());
  std::map<std::string, QString> names;
  for (const auto& [code, name] : forums) {
    cbForum->addItem(name, ToQ(code));
    names[code] = name;
  }
  edAuteur = new QLineEdit(this);
  edAuteur->setObjectName(QStringLiteral("edAuteur"));
  edAuteur->setPlaceholderText(QStringLiteral("tous"));
  edDu = DayField(this, "edDu");
  edAu = DayField(this, "edAu");
  const struct {
    const char* caption;
    QWidget* field;
  } parts[] = {{"F&orum", cbForum}, {"A&uteur", edAuteur}, {"&du", edDu}, {"&au", edAu}};
  for (const auto& p : parts) {
    auto* l = new QLabel(QString::fromUtf8(p.caption), this);
    l->setBuddy(p.field);
    filters->addWidget(l);
    filters->addWidget(p.field, p.field == edAuteur ? 1 : 0);
  }
  layout->addLayout(filters);

  Model = new TArchiveHitsModel(std::move(names), this);
  grResultats = new QTableView(this);
  grResultats->setObjectName(QStringLiteral("grResultats"));
  grResultats->setModel(Model);
  // The view does not take ownership of a delegate, so the grid is made its parent.
  grResultats->setItemDelegateForColumn(TArchiveHitsModel::kExtract,
                                        new TMarkedTextDelegate(grResultats));
  grResultats->setSelectionBehavior(QAbstractItemView::SelectRows);
  grResultats->setSelectionMode(QAbstractItemView::SingleSelection);
  grResultats->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grResultats->verticalHeader()->hide();
  grResultats->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  grResultats->setWordWrap(false);
  QHeaderView* header = grResultats->horizontalHeader();
  header->setStretchLastSection(true);
  header->resizeSection(TArchiveHitsModel::kDate,
                        fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00")) + 16);
  // The extract takes what the others leave.
  header->resizeSection(TArchiveHitsModel::kForum, 130);
  header->resizeSection(TArchiveHitsModel::kDiscussion, 190);
  header->resizeSection(TArchiveHitsModel::kAuthor, 100);
  grResultats->installEventFilter(this);
  layout->addWidget(grResultats, 1);

  stEtat = new QLabel(this);
  stEtat->setObjectName(QStringLiteral("stEtat"));
  stEtat->setWordWrap(true);
  layout->addWidget(stEtat);

  connect(btChercher, &QPushButton::clicked, this, [this] { btChercherClick(); });
  connect(edRecherche, &QLineEdit::returnPressed, this, [this] { btChercherClick(); });
  connect(edAuteur, &QLineEdit::returnPressed, this, [this] { btChercherClick(); });
  connect(grResultats, &QTableView::doubleClicked, this, [this] { OpenCurrent(); });
  connect(Model, &TArchiveHitsModel::MoreWanted, this, [this](int offset) { Ask(offset); });
  // Escape closes it wherever the focus is, with or without a window
  // manager to offer a close button.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &QWidget::close);
  resize(1000, 560);
}

void TfmArchive::PlaceOver(const QWidget* main) {
  QScreen* screen = main ? main->screen() : this->screen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  // Within the screen, its frame included, and centred over the window.
  const int frameW = frameGeometry().width() - width(),
            frameH = frameGeometry().height() - height();
  // This only shrinks: on a screen 800 wide with 8 taken by the frame, a width of 1000 becomes
  // 792.
  const QSize size(std::min(width(), room.width() - frameW),
                   std::min(height(), room.height() - frameH));
  resize(size);
  const QPoint centre = main ? main->frameGeometry().center() : room.center();
  QRect place(QPoint(0, 0), size + QSize(frameW, frameH));
  place.moveCenter(centre);
  // right() is the last pixel inside, hence the + 1. On a screen from 0 to 1279, a place 1000 wide
  // may have its left edge from 0 to 280. The inner max keeps the upper limit from falling below
  // the lower one, which std::clamp does not allow.
  place.moveLeft(std::clamp(place.left(), room.left(),
                            std::max(room.left(), room.right() + 1 - place.width())));
  place.moveTop(std::clamp(place.top(), room.top(),
                           std::max(room.top(), room.bottom() + 1 - place.height())));
  move(place.topLeft());
}

void TfmArchive::showEvent(QShowEvent* event) {
  // Done on the first showing only, so a window the user has moved is not centred again when it is
  // shown again.
  if (!Placed_) {
    Placed_ = true;
    const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    PlaceOver(main);
  }
  QWidget::showEvent(event);
}

TArchiveQuery TfmArchive::Query() const {
  TArchiveQuery q;
  q.Words = FromQ(edRecherche->text());
  q.Forum = FromQ(cbForum->currentData().toString());
  q.Author = FromQ(edAuteur->text().trimmed());
  q.From = Day(edDu, 0);
  q.Before = Day(edAu, 1);  // the last day is included
  q.Limit = kPageRows;
  return q;
}

void TfmArchive::btChercherClick() {
  // Later pages use this copy, not the fields, so editing them while scrolling does not mix two
  // searches in the list.
  Last_ = Query();
  // Clearing also marks the model complete, so no further page is asked for before the first one
  // is back.
  Model->Clear();
  Ask(0);
}

void TfmArchive::Ask(int offset) {
  TArchiveQuery q = Last_;
  q.Offset = offset;
  const int ticket = ++Asked_;
  stEtat->setText(QStringLiteral("Recherche…"));
  QPointer<TfmArchive> self(this);
  // The answer comes on the worker; the window takes it on its own thread,
  // if it is still there.
  Archive_.Search(q, [self, ticket, offset](TArchiveResult r) {
    // The context is qApp, not the window, because the window may be gone by now; self is tested
    // only once the call runs on the application's thread, where widgets live and die. mutable
    // lets r be moved on.
    QMetaObject::invokeMethod(
        qApp,
        [self, ticket, offset, r = std::move(r)]() mutable {
          if (self) self->TakeResult(ticket, offset, std::move(r));
        },
        Qt::QueuedConnection);
  });
}

void TfmArchive::TakeResult(int ticket, int offset, TArchiveResult result) {
  if (ticket != Asked_) return;  // a newer search was started since
  Answered_ = ticket;
  if (!result.Error.empty()) {
    // This drops the pages already shown too and leaves the model complete, so scrolling does not
    // repeat a request that failed.
    Model->Clear();
    stEtat->setText(QStringLiteral("<span style='color:#b00000'>%1</span>")
                        .arg(ToQ(result.Error).toHtmlEscaped()));
    return;
  }
  if (offset == 0) {
    Model->Clear();
    // Kept from the first page, so that the status line built after later pages still has them.
    NothingFound_ = ToQ(result.NothingFound);
    Note_ = ToQ(result.Note);
  }
  // A full page only hints at more. When the total is an exact multiple of kPageRows, one more
  // page is asked for, comes back empty, and Append then marks the list complete.
  const bool full = static_cast<int>(result.Hits.size()) >= kPageRows;
  Model->Append(std::move(result.Hits), full);
  // Only for the first page: more rows arriving must not pull the selection back to the top.
  if (offset == 0 && Model->rowCount() > 0) grResultats->selectRow(0);
  ShowCount();
}

// Complete() decides between a final total and a count of what is loaded so far, so this has to
// run after Append has set it.
void TfmArchive::ShowCount() {
  const int n = Model->rowCount();
  QString text;
  if (n == 0)
    text = NothingFound_.isEmpty()
               ? QStringLiteral("Aucun message de l'archive ne contient ces mots.")
               : NothingFound_;
  else if (!Model->Complete())
    text = QStringLiteral(
               "Les %1 messages les plus récents ; d'autres suivent en "
               "descendant dans la liste.")
               .arg(n);
  else
    text = n == 1 ? QStringLiteral("1 message trouvé.")
                  : QStringLiteral("%1 messages trouvés.").arg(n);
  if (!Note_.isEmpty()) text += QLatin1Char(' ') + Note_;
  stEtat->setText(text);
}

void TfmArchive::OpenCurrent() {
  // Without a current row the index gives -1, for which Hit returns null.
  const TArchiveHit* h = Model->Hit(grResultats->currentIndex().row());
  if (!h) return;
  emit OpenAsked(ToQ(h->Forum), ToQ(h->TopicId), h->MessageIndex, ToQ(h->Author), h->Date);
}

bool TfmArchive::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grResultats && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      OpenCurrent();
      // The key stops here and does not reach the table.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qfb
