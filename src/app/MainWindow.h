#pragma once
#include <QMainWindow>
#include <memory>

#include "settings/MainState.h"

namespace qfb {

// The reader's main window. Its width is fixed; the height can go down to 400.
class TfmMainQFB final : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int kWidth = 1024;
  static constexpr int kMinHeight = 400;

  // programDir: where QFB.ini, local.txt, Cache/ and Local/ live.
  explicit TfmMainQFB(const QString& programDir, QWidget* parent = nullptr);
  ~TfmMainQFB() override;

  TMainState& State() { return *State_; }

 private:
  void PlaceWindow();

  std::unique_ptr<TMainState> State_;
};

}  // namespace qfb
