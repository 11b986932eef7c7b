#pragma once
// The message panel: one block of light controls per message, one under the
// other. A discussion may hold thousands of messages, so every control here
// paints itself: no style sheets, no per-widget fonts, no rich text editor.
#include <QString>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "forum/Records.h"
#include "ui/main/MessageTextBox.h"
#include "ui/main/PanelLabel.h"
#include "ui/main/PictureBox.h"
#include "ui/main/SeparatorLine.h"

namespace qfb {

// The scrolled widget of a message panel. A message's block is built only
// once it comes near the view (or something asks for it): until then it is
// room of an estimated height, corrected when built. Built blocks sit in
// chunks of a few dozen messages, each chunk shown only once it comes near
// the visible part: Qt's painting walks the siblings of every dirty widget,
// so thousands of controls side by side, all shown at once, cost seconds. It
// also keeps the controls by message index, so that looking one up by name
// does not walk thousands of children.
class TPanelContent final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kChunkMessages = 32;
  // Room above the first block.
  static constexpr int kTopMargin = 8;

  explicit TPanelContent(int messageCount);

  // Every block's height, estimated until built; sizes the content.
  void SetHeights(std::vector<int> heights, int width);
  int Height(int i) const { return Heights_[static_cast<size_t>(i)]; }
  // Where block i starts in the content.
  int Top(int i) const;
  // The block holding content y (the first or last outside the blocks).
  int BlockAt(int y) const;
  // The blocks that meet content y from top to bottom, or first > last.
  std::pair<int, int> BlocksIn(int top, int bottom) const;

  bool Built(int i) const { return At(Blocks_, i) != nullptr; }
  // The empty widget of message i's block, to receive its controls, then
  // SetControls and SetBuiltHeight.
  QWidget* NewBlock(int i);
  void SetBuiltHeight(int i, int height);
  // Moves the blocks and chunks to the heights set, resizes the content and
  // writes each message's PanelTop.
  void Relayout();
  // Shows the chunks near the part of the content that the viewport shows.
  void RevealVisible();
  // The messages near the view, after the panel built them: a signal for
  // those who keep things for them (the thumbnails).
  void AnnounceNear(int first, int last);
  std::pair<int, int> Near() const { return Near_; }

  int MessageCount() const { return static_cast<int>(Authors_.size()); }
  TPanelLabel* AuthorLabel(int i) const { return At(Authors_, i); }
  TPanelLabel* DateLabel(int i) const { return At(Dates_, i); }
  TPanelLabel* TitleBar(int i) const { return At(Titles_, i); }
  TMessageTextBox* TextBox(int i) const { return At(TextBoxes_, i); }
  TPictureBox* PictureBox(int i) const { return At(Boxes_, i); }
  TSeparatorLine* Separator(int i) const { return At(Separators_, i); }
  // A block's control by its name ("stAuteur%d", "stTitre%d", "mmTexte%d",
  // "sbImage%d"), or null.
  QWidget* FindControl(const QString& name) const;
  // Puts picture control c of its box after the pictures of the blocks
  // above and before those below in the Tab order, whatever order the
  // blocks and pictures came in.
  void OrderTab(TPictureControl* c) const;

  void SetControls(int i, TPanelLabel* author, TPanelLabel* date, TPanelLabel* title,
                   TMessageTextBox* text, TPictureBox* box, TSeparatorLine* separator);

  // The discussion whose messages the blocks show, and its forum's code: a
  // click on a block's picture or link is about these.
  TEnrDisc* Disc = nullptr;
  std::string ForumCode;
  // The content that holds w, or null.
  static TPanelContent* Of(QWidget* w);

 signals:
  // The view moved or changed size: blocks may be wanted.
  void ViewMoved();
  void NearChanged(int first, int last);

 protected:
  void moveEvent(QMoveEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  int ChunkTop(size_t c) const { return Top(static_cast<int>(c) * kChunkMessages); }
  void UpdateTops(int from) const;

  std::vector<QWidget*> Chunks_;
  std::vector<int> Heights_;
  // Tops_[i]: where block i starts, valid below TopsValid_ (the last entry
  // is the content's height).
  mutable std::vector<int> Tops_;
  mutable int TopsValid_ = 0;
  int FirstMoved_ = 0;  // the first block whose top may have changed
  std::pair<int, int> Near_{0, -1};
  QWidget* Watched_ = nullptr;
  template <class T>
  static T* At(const std::vector<T*>& v, int i) {
    return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<size_t>(i)] : nullptr;
  }
  std::vector<QWidget*> Blocks_;
  std::vector<TPanelLabel*> Authors_, Dates_, Titles_;
  std::vector<TMessageTextBox*> TextBoxes_;
  std::vector<TPictureBox*> Boxes_;
  std::vector<TSeparatorLine*> Separators_;
};

}  // namespace qfb
