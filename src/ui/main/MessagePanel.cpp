/*
 * Shows a discussion as a column of message blocks and creates the widgets only for those near the
 * view. Build estimates every height, so that the scroll bar is about right from the start, then
 * builds the blocks around the first message. From then on each move of the bar or content runs
 * FillView, which builds what comes near, lays the column out again and corrects the bar so that
 * the text on screen stays put. Style_ is filled by Build and shared by estimates and blocks, so
 * Build must come first. Mouse positions are turned into text offsets to find links.
 */
#include "ui/main/MessagePanel.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "forum/Unread.h"
#include "image/ImageGeometry.h"
#include "net/FetchPage.h"
#include "settings/MainState.h"
#include "text/DateTime.h"
#include "ui/common/QtText.h"
#include "ui/common/UiColours.h"

namespace qfb {

namespace {

// A size of 0 or less keeps the font's own, as Qt refuses such point sizes.
QFont WithPointSize(QFont f, int points, bool bold) {
  if (points > 0) f.setPointSize(points);
  f.setBold(bold);
  return f;
}

}  // namespace

TMessagePanel::TMessagePanel(QWidget* page, const TMainState& state)
    : QScrollArea(page), State_(state) {
  setProperty("tag", -1);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setBackgroundRole(QPalette::Base);
  // The content moves only while shown; the bar says it either way.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { FillView(); });
}

// Null before the first Build and after Clear, so callers test it.
TPanelContent* TMessagePanel::Content() const { return qobject_cast<TPanelContent*>(widget()); }

void TMessagePanel::UpdateNewMarks() {
  const TEnrDisc* disc = Disc();
  if (!disc) return;
  // Blocks not built yet have no title bar and are passed over; BuildBlock sets their mark when
  // their turn comes.
  for (int i = 0; i < static_cast<int>(disc->Messages.size()); ++i)
    if (TPanelLabel* bar = Content()->TitleBar(i))
      bar->SetNewMark(IsNewMessage(*disc, *disc->Messages[static_cast<size_t>(i)]));
}

int TMessagePanel::PageWidth() const { return parentWidget() ? parentWidget()->width() : width(); }

TEnrDisc* TMessagePanel::Disc() const {
  const TPanelContent* content = Content();
  return content ? content->Disc : nullptr;
}

// takeWidget hands the content back to the caller, so it must be deleted here. The panel is hidden
// meanwhile and then shown again only if it was visible before.
void TMessagePanel::Clear() {
  const bool shown = isVisible();
  hide();
  delete takeWidget();
  setVisible(shown);
}

void TMessagePanel::Build(TEnrDisc& disc, const std::string& forumCode, IProgressSink* gauge,
                          int first) {
  const int n = static_cast<int>(disc.Messages.size());
  if (gauge) gauge->StartProgress(kPanelGaugeColour, n - 1, true);
  // The gauge repaints at once: step it only when its bar can move.
  const int gaugeStep = std::max(1, n / 128);

  TStyle& st = Style_;
  st.W = PageWidth();
  st.H = State_.LineHeight;
  st.Normal = font();
  st.Bold = WithPointSize(st.Normal, 0, true);
  st.Title = WithPointSize(st.Normal, State_.Params.TaillePolice, true);
  st.Text = WithPointSize(st.Normal, State_.Params.TaillePolice, false);
  st.AuthorHeight = QFontMetrics(st.Bold).height();
  st.TextColour = palette().color(QPalette::WindowText);
  const QFontMetricsF fmText(st.Text);
  const QString sample = QStringLiteral(
      "Bonjour, voici ma réponse : la balance des blancs automatique donne des tons froids.");
  // The mean width of a character in running text, taken from a real sentence, makes the line
  // estimates closer than a figure for the whole font.
  st.TextCharWidth = fmText.horizontalAdvance(sample) / sample.size();
  st.TextMaxCharWidth = fmText.maxWidth();

  // Built detached, hence hidden, and shown once its first blocks are in.
  delete takeWidget();
  auto* content = new TPanelContent(n);
  content->setObjectName(QStringLiteral("MessPanelContent"));
  content->Disc = &disc;
  content->ForumCode = forumCode;
  std::vector<int> heights(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // With 1000 messages gaugeStep is 7: the gauge moves at 0, 7, 14 and so on up to 994, then at
    // 999, which is forced so that the bar ends full.
    if (gauge && (i % gaugeStep == 0 || i == n - 1)) gauge->StepProgress(i);
    heights[static_cast<size_t>(i)] =
        EstimatedHeight(*disc.Messages[static_cast<size_t>(i)], i == n - 1);
  }
  const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // Room is left for the scroll bar, and the width stays at least 1 in a page that has no size
  // yet.
  content->SetHeights(std::move(heights), std::max(st.W - barWidth, 1));
  // An empty discussion gives the range 0 to 0, which keeps the clamp valid; BuildAround is then
  // skipped.
  first = std::clamp(first, 0, std::max(n - 1, 0));
  if (n > 0) BuildAround(*content, first);
  // The blocks just built have real heights in place of estimates, so positions are settled again
  // before the bar is set from them.
  content->Relayout();
  setWidget(content);
  // This connection goes when the content is deleted, so it is made anew for each Build.
  connect(content, &TPanelContent::ViewMoved, this, &TMessagePanel::FillView);
  if (first > 0) verticalScrollBar()->setValue(disc.Messages[static_cast<size_t>(first)]->PanelTop);
  // Called outright, because when first is 0 the bar may not move and no signal would come.
  FillView();
  if (gauge) gauge->HideProgress();
}

int TMessagePanel::ViewHeight() const {
  // Before the panel is laid out, a screen's worth.
  return std::max(viewport()->height(), 600);
}

// Adds up the same parts as BuildBlock without making a widget; a change to the layout there must
// be made here too. With an author line of 16, a line height of 18 and 3 lines of text, a message
// that is not the last gets 16 + 18 + (3 * 18 + 4) + 4 = 96.
int TMessagePanel::EstimatedHeight(const TEnrContDisc& m, bool last) const {
  const TStyle& st = Style_;
  int h = st.AuthorHeight + st.H;
  if (!m.Texts.empty()) {
    int lines = 0;
    for (const TEnrTexte& t : m.Texts)
      lines += EstimatedLines(static_cast<int>(t.Text.size()),
                              st.W - 36 - (t.Kind == kTextQuote ? kQuoteIndent : 0),
                              st.TextCharWidth, st.TextMaxCharWidth);
    h += lines * st.H + 4;
  }
  if (State_.Params.AffImg && !m.Images.empty())
    h += ImageBoxSize(static_cast<int>(m.Images.size()), PageWidth() - 36, State_.Params.MaxLHImg)
             .Height +
         4;
  // The last message has no separator, so it lacks the final 4 pixels.
  return last ? h : h + 4;
}

// Builds from message i downward, then from i - 1 upward, until each side covers reach pixels:
// 1250 for a view of 600. Blocks already built count with their height and are not made again.
// Positions are out of date afterwards, so the caller must run Relayout.
void TMessagePanel::BuildAround(TPanelContent& content, int i) {
  const int n = content.MessageCount();
  const int reach = 2 * ViewHeight() + 50;
  const auto height = [&](int j) {
    return content.Built(j) ? content.Height(j) : BuildBlock(content, j);
  };
  for (int j = i, below = 0; j < n && below < reach; ++j) below += height(j);
  for (int j = i - 1, above = 0; j >= 0 && above < reach; --j) above += height(j);
}

void TMessagePanel::ScrollToMessage(int i) {
  TPanelContent* content = Content();
  if (!content || i < 0 || i >= content->MessageCount()) return;
  // The blocks around the target are built before its top is read; with estimates alone the bar
  // would stop beside the message.
  BuildAround(*content, i);
  content->Relayout();
  verticalScrollBar()->setValue(i == 0 ? 0 : content->Top(i));
  FillView();
}

// Builds one message without moving what the reader sees. The block at the top of the view serves
// as anchor: if the view is at 1000 and the anchor's top at 950, the offset is 50. Should the new
// block above it prove 30 taller than estimated, the anchor moves to 980 and the bar is set to
// 1030.
void TMessagePanel::EnsureBuilt(int i) {
  TPanelContent* content = Content();
  if (!content || i < 0 || i >= content->MessageCount() || content->Built(i)) return;
  // A scrolled content has a negative y inside the viewport, so its opposite is the distance
  // scrolled.
  const int v = -content->y();
  const int anchor = content->BlockAt(v);
  const int offset = v - content->Top(anchor);
  BuildBlock(*content, i);
  content->Relayout();
  if (content->Top(anchor) + offset != v)
    verticalScrollBar()->setValue(content->Top(anchor) + offset);
}

void TMessagePanel::FillView() {
  TPanelContent* content = Content();
  // Setting the bar or laying out again moves the content, which calls this method once more. The
  // flag stops that inner call; without it the loop would be entered again halfway.
  if (!content || Filling_) return;
  Filling_ = true;
  const int h = std::max(viewport()->height(), 1);
  std::pair<int, int> near{0, -1};
  // A few rounds: blocks shorter than estimated bring more into reach.
  for (int round = 0; round < 8; ++round) {
    const int v = -content->y();
    // One view height above and one below are kept ready: with a height of 500 at position 1000,
    // blocks between 500 and 2000 are built.
    near = content->BlocksIn(v - h, v + 2 * h);
    const int anchor = content->BlockAt(v);
    const int offset = v - content->Top(anchor);
    bool built = false;
    for (int i = near.first; i <= near.second; ++i)
      if (!content->Built(i)) {
        BuildBlock(*content, i);
        built = true;
      }
    // Nothing new was needed, so heights and positions are final and the remaining rounds would
    // change nothing.
    if (!built) break;
    content->Relayout();
    const int want = content->Top(anchor) + offset;
    if (want != v) verticalScrollBar()->setValue(want);
  }
  // Done once after the rounds, when near holds the last range found, so that blocks passed only
  // on the way are not announced.
  content->RevealVisible();
  content->AnnounceNear(near.first, near.second);
  Filling_ = false;
}

// Makes the widgets of message i from top to bottom, with y as the running offset inside the
// block, and returns the block's height. The tags given to the controls are the message's index,
// by which clicks find their record again. Null controls mean that the message has no text, no
// pictures or no separator.
int TMessagePanel::BuildBlock(TPanelContent& content, int i) {
  TEnrDisc& disc = *content.Disc;
  const int n = static_cast<int>(disc.Messages.size());
  TEnrContDisc& m = *disc.Messages[static_cast<size_t>(i)];
  const TStyle& st = Style_;
  const int W = st.W;
  const int H = st.H;
  QWidget* block = content.NewBlock(i);
  int y = 0;
  const QString author = ToQ(m.Author);
  auto* stAuteur = new TPanelLabel(block, author, st.Bold, ToQColor(m.TextColour), QColor());
  stAuteur->setObjectName(QStringLiteral("stAuteur%1").arg(i));
  stAuteur->SetTag(i);
  stAuteur->AutoSize(QFontMetrics(st.Bold));
  const QFontMetrics fmNormal(st.Normal);
  stAuteur->move(W - 140 - AuthorLabelOffset(fmNormal.horizontalAdvance(author)), y);

  auto* date = new TPanelLabel(block, ToQ(DateTimeText(m.PostDate)), st.Normal, st.TextColour,
                               ToQColor(DayColour(m.PostDate)));
  date->AutoSize(fmNormal);
  date->move(W - 135, y);
  y += stAuteur->height();

  auto* stTitre =
      new TPanelLabel(block, ToQ(m.Title), st.Title, st.TextColour, ToQColor(m.BackColour));
  stTitre->setObjectName(QStringLiteral("stTitre%1").arg(i));
  stTitre->SetTag(i);
  stTitre->setGeometry(8, y, W - 36, H);
  stTitre->SetNewMark(IsNewMessage(disc, m));
  y += stTitre->height();

  TMessageTextBox* mmTexte = nullptr;
  if (!m.Texts.empty()) {
    // The height of 0 is provisional: AddTextBox sets the real one once the lines are known, so y
    // can only be advanced afterwards.
    mmTexte = AddTextBox(block, i, m, QRect(8, y, W - 36, 0));
    y += mmTexte->height() + 4;
  }

  TPictureBox* sbImage = nullptr;
  // The same test as in EstimatedHeight; if the two differed, the blocks would shift when built.
  if (State_.Params.AffImg && !m.Images.empty()) {
    sbImage = new TPictureBox(block, i);
    sbImage->setObjectName(QStringLiteral("sbImage%1").arg(i));
    sbImage->move(8, y);
    SizeImageBox(sbImage, static_cast<int>(m.Images.size()));
    y += sbImage->height() + 4;
  }

  TSeparatorLine* separator = nullptr;
  if (i < n - 1) {
    separator = new TSeparatorLine(block);
    separator->setGeometry(4, y, W - 30, 8);
    // The separator is 8 high but adds only 4, so it reaches 4 pixels past the block's counted
    // height.
    y += 8 - 4;
  }
  content.SetControls(i, stAuteur, date, stTitre, mmTexte, sbImage, separator);
  // Replaces the estimate with the real height. The blocks below keep their old positions until
  // Relayout runs.
  content.SetBuiltHeight(i, y);
  // Shown with its chunk; a block added to a chunk on show shows now.
  block->setVisible(true);
  return y;
}

TMessageTextBox* TMessagePanel::AddTextBox(QWidget* block, int i, TEnrContDisc& m,
                                           const QRect& place) {
  auto* box = new TMessageTextBox(block, i);
  box->setObjectName(QStringLiteral("mmTexte%1").arg(i));
  box->setAccessibleName(QStringLiteral("Texte du message"));
  // The width must be set before the text goes in, as it decides where lines wrap; the height
  // follows from the number of lines.
  box->setGeometry(place);
  FillMessageText(box, m);
  FitTextHeight(box);
  box->SetSelection(0, 0);
  box->OnMouseMove = [this](TMessageTextBox* b, QMouseEvent* e) {
    TextBoxMouseMove(b, e->position().toPoint());
  };
  box->OnMouseDown = [this](TMessageTextBox* b, QMouseEvent* e) {
    TextBoxMouseDown(b, e->button(), e->modifiers(), e->position().toPoint());
  };
  return box;
}

void TMessagePanel::FillMessageText(TMessageTextBox* box, TEnrContDisc& message) {
  box->Reset(WithPointSize(font(), State_.Params.TaillePolice, false), State_.LineHeight,
             ToQColor(message.BackColour));
  // Quotes and links are coloured by offsets counted over the whole message, so each segment's
  // start is needed, not its place within its own paragraph.
  const std::vector<int> starts = SegmentStarts(message.Texts);
  for (size_t s = 0; s < message.Texts.size(); ++s)
    if (message.Texts[s].Kind == kTextQuote)
      box->ColourRange(starts[s], static_cast<int>(message.Texts[s].Text.size()),
                       ToQColor(kQuoteColour));
  for (const TEnrLien& link : message.Links)
    box->ColourRange(link.Start, link.Length, ToQColor(kLinkColour));
  int c = 0;
  for (TEnrTexte& t : message.Texts) {
    // The wrapped lines of each segment are written into the record, for LinkAt to find the
    // segment under the mouse. A first paragraph of 3 lines takes 0 to 2, a second of 2 lines
    // takes 3 and 4. They hold for this width and font only, so each refill writes them again.
    const int lines = box->AddParagraph(ToQ(t.Text), t.Kind == kTextQuote);
    t.FirstLine = c;
    t.LastLine = c + lines - 1;
    c = t.LastLine + 1;
  }
}

void TMessagePanel::FitTextHeight(TMessageTextBox* box) {
  box->resize(box->width(), box->DisplayLineCount() * State_.LineHeight);
}

void TMessagePanel::SizeImageBox(QWidget* box, int count) {
  const TSize s = ImageBoxSize(count, PageWidth() - 36, State_.Params.MaxLHImg);
  box->resize(s.Width, s.Height);
}

// Goes from a point to a link in steps: y gives the display line, the line its segment, x the
// character in the line, and the offset in the message the link. Any step that fails gives -1, as
// does a message without links.
int TMessagePanel::LinkAt(TMessageTextBox* box, int x, int y, bool select) {
  const TEnrDisc* disc = Disc();
  const int i = box->Tag();
  if (!disc || i < 0 || i >= static_cast<int>(disc->Messages.size())) return -1;
  const TEnrContDisc& m = *disc->Messages[static_cast<size_t>(i)];
  if (m.Links.empty()) return -1;
  const int d = DisplayLineAt(y, State_.LineHeight, box->DisplayLineCount());
  if (d < 0) return -1;
  const int s = SegmentOfLine(m.Texts, d);
  if (s < 0) return -1;
  // Quoted text is drawn shifted to the right, so the shift is taken off before characters are
  // measured.
  if (m.Texts[static_cast<size_t>(s)].Kind == kTextQuote) x -= kQuoteIndent;
  const int f = box->CharsBefore(d, x);
  if (f < 0) return -1;
  // For a line starting at 120 and a character 5 into it, offset 125 is looked up; a link starting
  // at 118 with length 12 contains it.
  const int link = LinkAtIndex(m.Links, box->LineStart(d) + f);
  if (link >= 0 && select) {
    const TEnrLien& l = m.Links[static_cast<size_t>(link)];
    box->SetSelection(l.Start, l.Length);
  }
  return link;
}

void TMessagePanel::TextBoxMouseMove(TMessageTextBox* box, const QPoint& pos) {
  const Qt::CursorShape shape =
      LinkAt(box, pos.x(), pos.y(), false) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor;
  // The mouse moves far more often than the shape changes, so the cursor is set only when it
  // differs.
  if (box->cursor().shape() != shape) box->setCursor(shape);
}

// Only the left button acts. A press on a link selects it and then announces it; a press elsewhere
// just drops the selection.
void TMessagePanel::TextBoxMouseDown(TMessageTextBox* box, Qt::MouseButton button,
                                     Qt::KeyboardModifiers modifiers, const QPoint& pos) {
  if (button != Qt::LeftButton) return;
  const int link = LinkAt(box, pos.x(), pos.y(), true);
  if (link < 0) {
    box->SetSelection(box->SelStart(), 0);
    return;
  }
  const TEnrDisc* disc = Disc();
  if (!disc) return;
  // The address is copied, because a receiver of the signal may replace the discussion or its
  // messages while it is still being used.
  const std::string url =
      disc->Messages[static_cast<size_t>(box->Tag())]->Links[static_cast<size_t>(link)].Url;
  // A JPEG address is announced as a picture, along with the message it came from. Ctrl makes it
  // go out as an ordinary link, as all other addresses do.
  if (!(modifiers & Qt::ControlModifier) && IsJpegAddress(url))
    emit PictureLinkClicked(url, box->Tag());
  else
    emit LinkClicked(url);
}

// The menu is made at the first request and found again by its object name afterwards. The name
// used in the search and the one set must stay the same, or each request would add another menu.
QMenu* TMessagePanel::PanelMenu() {
  auto* menu = findChild<QMenu*>(QStringLiteral("pmPanneau"), Qt::FindDirectChildrenOnly);
  if (menu) return menu;
  menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("pmPanneau"));
  QAction* all =
      menu->addAction(QStringLiteral("Enregistrer &toutes les images de la discussion..."));
  all->setObjectName(QStringLiteral("miPanneauEnregistrerTout"));
  connect(all, &QAction::triggered, this, &TMessagePanel::SaveAllPicturesAsked);
  QAction* sheet = menu->addAction(QStringLiteral("&Planche contact"));
  sheet->setObjectName(QStringLiteral("miPanneauPlanche"));
  connect(sheet, &QAction::triggered, this, &TMessagePanel::ContactSheetAsked);
  return menu;
}

void TMessagePanel::contextMenuEvent(QContextMenuEvent* e) {
  if (!Disc()) return;
  QMenu* menu = PanelMenu();
  // popup returns at once, without waiting for a choice; the actions' signals carry the answer
  // later.
  menu->popup(e->globalPos());
}

}  // namespace qfb
