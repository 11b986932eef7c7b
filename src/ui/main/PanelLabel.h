#pragma once
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace qfb {

// A caption that paints itself: the author label, the date label and the
// title bar.
class TPanelLabel final : public QWidget {
  Q_OBJECT
 public:
  // An invalid background leaves the panel's colour showing.
  TPanelLabel(QWidget* parent, const QString& text, const QFont& font, const QColor& textColour,
              const QColor& background);
  // Sizes the label to its caption.
  void AutoSize(const QFontMetrics& fm);
  const QString& Text() const { return Text_; }
  const QFont& TextFont() const { return Font_; }
  const QColor& TextColour() const { return TextColour_; }
  const QColor& Background() const { return Background_; }
  int Tag() const { return Tag_; }
  void SetTag(int tag) { Tag_ = tag; }
  // A small mark at the right end: a message new to the user.
  void SetNewMark(bool on);
  bool NewMark() const { return NewMark_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QString Text_;
  QFont Font_;
  QColor TextColour_;
  QColor Background_;
  int Tag_ = 0;
  bool NewMark_ = false;
};

}  // namespace qfb
