#pragma once
// "Enregistrer toutes les images de la discussion...": every picture of a
// discussion saved into a folder, one after the other with the gauge.
// Escape, wherever the focus is in the window, stops between two pictures;
// the gauge and the status bar then say how many were saved.
#include <QObject>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "forum/Records.h"
#include "ui/main/PictureRequest.h"

class QWidget;

namespace qfb {

class TFetchRunner;
class TMainState;

class TPictureSaver final : public QObject {
  Q_OBJECT
 public:
  TPictureSaver(QWidget* window, const TMainState& state, TFetchRunner& runner);
  ~TPictureSaver() override;

  // Asks for a folder, then saves pictures there. A file of the folder is
  // replaced only when the user says so; "Annuler" saves nothing.
  void SaveAll(std::vector<TPictureRef> pictures);
  void Stop();
  bool Saving() const { return Job_ != nullptr; }

 signals:
  // A passing word for the status bar.
  void Status(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TJob;
  void SaveNext();
  void End();

  QWidget* Window_;
  const TMainState& State_;
  TFetchRunner& Runner_;
  std::shared_ptr<TJob> Job_;
};

}  // namespace qfb
