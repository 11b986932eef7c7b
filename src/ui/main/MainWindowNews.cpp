// The keys that read on and undo, the background check and the tray: what
// is new reaches the session, which says what to draw.
#include <QKeySequence>
#include <QScrollBar>
#include <QShortcut>

#include "ui/main/DesktopNotifier.h"
#include "ui/main/ForumCheck.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MainWindow.h"
#include "ui/main/MessagePanel.h"
#include "ui/main/Tray.h"

namespace qfb {

void TfmMainQFB::BuildKeys() {
  // Window-wide, so that they work whatever has focus; a text field takes
  // its own letters and spaces first.
  auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
  connect(space, &QShortcut::activated, this, [this] { ReadOn(true); });
  auto* next = new QShortcut(QKeySequence(Qt::Key_N), this);
  connect(next, &QShortcut::activated, this, [this] { ReadOn(false); });
  Check_ = new TForumCheck(this, *State_);
  connect(Check_, &TForumCheck::Checked, this, [this](const std::shared_ptr<TCheckedBoard>& board) {
    // The session keeps the check's copy while it wants it.
    std::shared_ptr<TEnrForum> copy =
        board->Board ? std::shared_ptr<TEnrForum>(board, board->Board.get()) : nullptr;
    Session_->BoardChecked(board->Forum, board->Ok, board->Reason, board->Unchanged,
                           std::move(copy));
  });
  // A text field keeps its own Ctrl+Z: it takes the key before any shortcut.
  auto* undo = new QShortcut(QKeySequence::Undo, this);
  connect(undo, &QShortcut::activated, this, [this] { Session_->UndoMarkForumRead(); });
  Tray_ = new TTray(this);
  connect(Tray_, &TTray::Activated, this, [this] { BringBack(); });
  UseNotificationBus(TDesktopNotifier::SessionBus());
}

void TfmMainQFB::SetNotifier(std::unique_ptr<INotifier> notifier) {
  OwnNotifier_ = std::move(notifier);
  Notifier_ = OwnNotifier_ ? OwnNotifier_.get() : Desktop_;
}

void TfmMainQFB::UseNotificationBus(const QDBusConnection& bus) {
  delete Desktop_;
  Desktop_ = new TDesktopNotifier(bus, Tray_, this);
  connect(Desktop_, &TDesktopNotifier::OpenAsked, this,
          [this](int f, const QString& topicId) { OpenNotified(f, topicId.toStdString()); });
  if (!OwnNotifier_) Notifier_ = Desktop_;
}

void TfmMainQFB::BringBack() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void TfmMainQFB::OptionsApplied() {
  Check_->Clock = Clock;
  Check_->SetPeriod(State_->Params.CheckMinutes);
}

void TfmMainQFB::ReadOn(bool scrollFirst) {
  if (scrollFirst) {
    QScrollBar* bar = CurrentPage().MessPanel()->verticalScrollBar();
    if (CurrentPage().MessPanel()->isVisible() && bar->value() < bar->maximum()) {
      bar->setValue(std::min(bar->maximum(), bar->value() + bar->pageStep()));
      return;
    }
  }
  if (!Session_->OpenNextNew()) ShowStatus(QStringLiteral("Aucun nouveau message"));
}

}  // namespace qfb
