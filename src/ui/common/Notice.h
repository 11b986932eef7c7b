#pragma once
// A message shown over the room of what could not be shown (a grid, a
// panel, a list), without a box to close: the window stays usable.
#include <QLabel>
#include <QPointer>

namespace qfb {

class TNotice final : public QLabel {
  Q_OBJECT
 public:
  explicit TNotice(QWidget* parent);

  // Shows text over area (the parent itself, or a widget inside it that
  // keeps its room when hidden), following its size.
  void Show(const QString& text, QWidget* area);
  // Hides it; Text() is then empty.
  void Clear();
  // What is said now, empty when nothing is.
  QString Text() const { return isHidden() ? QString() : text(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Place();
  QPointer<QWidget> Area_;
};

}  // namespace qfb
