#pragma once
// A panel that folds to a 9-pixel strip and unfolds again with a small
// arrow button on its inner edge (the edge that moves when it folds).
//
// Qt has no aligned controls: the owner states with Align which edge of
// its parent the panel sits on. That decides the size that folds (the
// height for alTop/alBottom, the width otherwise), which the panel fixes
// with minimum = maximum so that layouts honour it, and where the bevel and
// the button go. The strip is kept out of the contents rectangle, so a
// layout set on the panel never covers it.
//
// Folding hides every direct child widget except the panel's own bevel and
// button and the children marked with KeepOutOfFolding(); unfolding shows
// them all again (an owner that wants one kept hidden hides it again in
// OnExpanded).
//
// The design-time properties are Qt properties named _ArrowsColor,
// _LargHautRef and _PanelState; the C++ accessors drop the underscore
// (such names are reserved in C++), as do the events OnCollapsed and
// OnExpanded.
#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QImage>

namespace qfb {

class TExpColBevel;
class TExpColButton;

class TExpColPanel final : public QFrame {
  Q_OBJECT
 public:
  enum TPanelState { psExpanded, psCollapsed };
  Q_ENUM(TPanelState)
  enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
  Q_ENUM(TAlign)

 private:
  Q_PROPERTY(QColor _ArrowsColor READ ArrowsColor WRITE SetArrowsColor)
  Q_PROPERTY(int _LargHautRef READ LargHautRef WRITE SetLargHautRef)
  Q_PROPERTY(TPanelState _PanelState READ PanelState WRITE SetPanelState)
  Q_PROPERTY(TAlign Align READ Align WRITE SetAlign)

 public:
  static constexpr int kStrip = 9;  // folded size, bevel and button
  static constexpr int kGlyphSize = 5;

  explicit TExpColPanel(QWidget* parent = nullptr);
  ~TExpColPanel() override;

  QColor ArrowsColor() const { return ArrowsColor_; }
  void SetArrowsColor(const QColor& color);
  int LargHautRef() const { return LargHautRef_; }
  void SetLargHautRef(int size);
  TPanelState PanelState() const { return PanelState_; }
  void SetPanelState(TPanelState state);
  TAlign Align() const { return Align_; }
  void SetAlign(TAlign align);

  // The size that folds, and setting it the way layouts honour.
  bool FoldsHeight() const { return Align_ == alTop || Align_ == alBottom; }
  int SizeAlong() const;
  void SetSizeAlong(int size);

  void TogglePanel();
  void ShowPanelChildren(bool visible);
  void DrawArrows();

  // The 5 x 5 arrow: a cross, plus the bar that points the way the panel
  // moves on the next click (none for alNone and alClient).
  static QImage ArrowGlyph(TAlign align, TPanelState state, const QColor& arrows,
                           const QColor& face);
  const QImage& Glyph() const { return Glyph_; }

  // Children that folding leaves alone (e.g. ones the owner manages itself).
  static void KeepOutOfFolding(QWidget* child, bool keep = true);

  QWidget* Bevel() const;
  QAbstractButton* Button() const;

 signals:
  void OnCollapsed(QObject* sender);
  void OnExpanded(QObject* sender);

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayoutParts();

  QColor ArrowsColor_{Qt::blue};
  int LargHautRef_ = 200;
  TPanelState PanelState_ = psExpanded;
  TAlign Align_ = alNone;
  QImage Glyph_;
  TExpColBevel* Bevel_;  // child widgets, owned by the panel
  TExpColButton* Button_;
};

}  // namespace qfb
