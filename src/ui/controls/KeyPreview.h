#pragma once
// Esc and Enter seen by a dialog before any of its controls, so that a
// focused button or list cannot take them.
#include <QObject>
#include <functional>

class QWidget;

namespace qfb {

class TKeyPreview final : public QObject {
 public:
  // onKey gets Qt::Key_Escape or Qt::Key_Return (either Enter key).
  TKeyPreview(QWidget* form, std::function<void(int key)> onKey);
  ~TKeyPreview() override;
  TKeyPreview(const TKeyPreview&) = delete;
  TKeyPreview& operator=(const TKeyPreview&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* Form_;
  std::function<void(int key)> OnKey_;
};

}  // namespace qfb
