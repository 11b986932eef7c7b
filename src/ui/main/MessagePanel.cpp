#include "ui/main/MessagePanel.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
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
}

TPanelContent* TMessagePanel::Content() const { return qobject_cast<TPanelContent*>(widget()); }

void TMessagePanel::UpdateNewMarks() {
  const TEnrDisc* disc = Disc();
  if (!disc) return;
  for (int i = 0; i < static_cast<int>(disc->Messages.size()); ++i)
    if (TPanelLabel* bar = Content()->TitleBar(i))
      bar->SetNewMark(IsNewMessage(*disc, *disc->Messages[static_cast<size_t>(i)]));
}

int TMessagePanel::PageWidth() const { return parentWidget() ? parentWidget()->width() : width(); }

TEnrDisc* TMessagePanel::Disc() const {
  const TPanelContent* content = Content();
  return content ? content->Disc : nullptr;
}

void TMessagePanel::Clear() {
  const bool shown = isVisible();
  hide();
  delete takeWidget();
  setVisible(shown);
}

void TMessagePanel::Build(TEnrDisc& disc, const std::string& forumCode, IProgressSink* gauge) {
  const int n = static_cast<int>(disc.Messages.size());
  if (gauge) gauge->StartProgress(kPanelGaugeColour, n - 1, true);
  // The gauge repaints at once: step it only when its bar can move.
  const int gaugeStep = std::max(1, n / 128);

  const int W = PageWidth();
  const int H = State_.LineHeight;
  const TEnrParam& par = State_.Params;
  const QFont normal = font();
  const QFont bold = WithPointSize(normal, 0, true);
  const QFont titleFont = WithPointSize(normal, par.TaillePolice, true);
  const QFontMetrics fmNormal(normal), fmBold(bold);
  const QColor textColour = palette().color(QPalette::WindowText);

  // Built detached, hence hidden, and shown once complete.
  delete takeWidget();
  auto* content = new TPanelContent(n);
  content->setObjectName(QStringLiteral("MessPanelContent"));
  content->Disc = &disc;
  content->ForumCode = forumCode;
  int y = 8;
  for (int i = 0; i < n; ++i) {
    TEnrContDisc& m = *disc.Messages[static_cast<size_t>(i)];
    if (gauge && (i % gaugeStep == 0 || i == n - 1)) gauge->StepProgress(i);
    if (i > 0) m.PanelTop = y;

    QWidget* block = content->BeginBlock(i, y);
    const int origin = content->BlockOrigin(i);
    const QString author = ToQ(m.Author);
    auto* stAuteur = new TPanelLabel(block, author, bold, ToQColor(m.TextColour), QColor());
    stAuteur->setObjectName(QStringLiteral("stAuteur%1").arg(i));
    stAuteur->SetTag(i);
    stAuteur->AutoSize(fmBold);
    stAuteur->move(W - 140 - AuthorLabelOffset(fmNormal.horizontalAdvance(author)), y - origin);

    auto* date = new TPanelLabel(block, ToQ(DateTimeText(m.PostDate)), normal, textColour,
                                 ToQColor(DayColour(m.PostDate)));
    date->AutoSize(fmNormal);
    date->move(W - 135, y - origin);
    y += stAuteur->height();

    auto* stTitre =
        new TPanelLabel(block, ToQ(m.Title), titleFont, textColour, ToQColor(m.BackColour));
    stTitre->setObjectName(QStringLiteral("stTitre%1").arg(i));
    stTitre->SetTag(i);
    stTitre->setGeometry(8, y - origin, W - 36, H);
    stTitre->SetNewMark(IsNewMessage(disc, m));
    y += stTitre->height();

    TMessageTextBox* mmTexte = nullptr;
    if (!m.Texts.empty()) {
      mmTexte = AddTextBox(block, i, m, QRect(8, y - origin, W - 36, 0));
      y += mmTexte->height() + 4;
    }

    TPictureBox* sbImage = nullptr;
    if (par.AffImg && !m.Images.empty()) {
      sbImage = new TPictureBox(block, i);
      sbImage->setObjectName(QStringLiteral("sbImage%1").arg(i));
      sbImage->move(8, y - origin);
      SizeImageBox(sbImage, static_cast<int>(m.Images.size()));
      y += sbImage->height() + 4;
    }

    TSeparatorLine* separator = nullptr;
    if (i < n - 1) {
      separator = new TSeparatorLine(block);
      separator->setGeometry(4, y - origin, W - 30, 8);
      y += 8 - 4;
    }
    content->SetControls(i, stAuteur, date, stTitre, mmTexte, sbImage, separator);
  }
  const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  content->FinishBlocks(std::max(W - barWidth, 1), y);
  setWidget(content);
  if (gauge) gauge->HideProgress();
}

TMessageTextBox* TMessagePanel::AddTextBox(QWidget* block, int i, TEnrContDisc& m,
                                           const QRect& place) {
  auto* box = new TMessageTextBox(block, i);
  box->setObjectName(QStringLiteral("mmTexte%1").arg(i));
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
  const std::vector<int> starts = SegmentStarts(message.Texts);
  for (size_t s = 0; s < message.Texts.size(); ++s)
    if (message.Texts[s].Kind == kTextQuote)
      box->ColourRange(starts[s], static_cast<int>(message.Texts[s].Text.size()),
                       ToQColor(kQuoteColour));
  for (const TEnrLien& link : message.Links)
    box->ColourRange(link.Start, link.Length, ToQColor(kLinkColour));
  int c = 0;
  for (TEnrTexte& t : message.Texts) {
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
  if (m.Texts[static_cast<size_t>(s)].Kind == kTextQuote) x -= kQuoteIndent;
  const int f = box->CharsBefore(d, x);
  if (f < 0) return -1;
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
  if (box->cursor().shape() != shape) box->setCursor(shape);
}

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
  const std::string url =
      disc->Messages[static_cast<size_t>(box->Tag())]->Links[static_cast<size_t>(link)].Url;
  if (!(modifiers & Qt::ControlModifier) && IsJpegAddress(url))
    emit PictureLinkClicked(url, box->Tag());
  else
    emit LinkClicked(url);
}

QMenu* TMessagePanel::PanelMenu() {
  auto* menu = findChild<QMenu*>(QStringLiteral("pmPanneau"), Qt::FindDirectChildrenOnly);
  if (menu) return menu;
  menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("pmPanneau"));
  QAction* all =
      menu->addAction(QStringLiteral("Enregistrer &toutes les images de la discussion..."));
  all->setObjectName(QStringLiteral("miPanneauEnregistrerTout"));
  connect(all, &QAction::triggered, this, &TMessagePanel::SaveAllPicturesAsked);
  return menu;
}

void TMessagePanel::contextMenuEvent(QContextMenuEvent* e) {
  if (!Disc()) return;
  QMenu* menu = PanelMenu();
  menu->popup(e->globalPos());
}

}  // namespace qfb
