#pragma once
// The program's one hint window and the application-wide filter that sends
// every hint (a widget's toolTip(), an item's Qt::ToolTipRole, a tab's or a
// header section's tooltip) through it instead of Qt's own tooltip.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

class QApplication;

namespace qfb {

class TMarkupHint final : public QWidget {
  Q_OBJECT
 public:
  explicit TMarkupHint(QWidget* parent = nullptr);

  // Sets the text and takes the size CalcHintRect gives for it.
  void SetHintText(const QString& text);
  const QString& HintText() const { return Text_; }
  // The markup's rectangle in the hint font, a little taller for air.
  QRect CalcHintRect(const QString& text) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString Text_;
};

class TMarkupHints final : public QObject {
  Q_OBJECT
 public:
  explicit TMarkupHints(QApplication& app);
  ~TMarkupHints() override;
  TMarkupHints(const TMarkupHints&) = delete;
  TMarkupHints& operator=(const TMarkupHints&) = delete;

  // The installed filter, or null.
  static TMarkupHints* Instance();

  TMarkupHint& Window() { return *Hint_; }
  bool IsShown() const { return Hint_->isVisible(); }
  QWidget* Owner() const { return Owner_; }

  // Shows text for owner near globalPos; the hint goes away when the mouse
  // leaves keepRect (owner coordinates) or leaves the owner.
  void ShowHint(QWidget* owner, const QString& text, const QPoint& globalPos,
                const QRect& keepRect);
  void CancelHint();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool ShowFor(QWidget* w, const QPoint& pos, const QPoint& globalPos);

  std::unique_ptr<TMarkupHint> Hint_;
  QPointer<QWidget> Owner_;
  QMetaObject::Connection OwnerGone_;
  QRect KeepRect_;
  bool OwnText_ = false;  // the text shown is Owner_->toolTip()
};

// Call once, right after the QApplication is made; keep the result alive
// while the application runs (it removes the filter when destroyed).
[[nodiscard]] std::unique_ptr<TMarkupHints> InstallMarkupHints(QApplication& app);

// For hints set while the mouse moves: only a different text cancels the
// hint on show and replaces the widget's tooltip.
void SetHintIfChanged(QWidget* widget, const QString& text);

}  // namespace qfb
