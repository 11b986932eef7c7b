#include "app/OtherWindows.h"

#include <array>
#include <string>

#include "forum/Catalogue.h"
#include "ui/bonus/BonusWindow.h"
#include "ui/dialogs/AboutBox.h"
#include "ui/dialogs/OptionsDialog.h"
#include "ui/main/MainWindow.h"

namespace qfb {

void ConnectOtherWindows(TfmMainQFB& window) {
  QObject::connect(&window, &TfmMainQFB::BonusAsked, &window, [&window] {
    TfmBonus bonus(&window, window.State(), window.CopySeparator());
    bonus.exec();
  });
  QObject::connect(&window, &TfmMainQFB::OptionsAsked, &window, [&window] {
    TfmOptions options(&window);
    std::array<std::string, kForumCount> names;
    for (int i = 0; i < kForumCount; ++i) names[i] = ForumName(i);
    TMainState& state = window.State();
    options.PrepareOptions(names, state.Forums, *window.Tree(), *state.IniFile);
    options.LoadSettings(state.Params);
    if (options.exec() == QDialog::Accepted) {
      ApplyOptions(options, state);
      window.OptionsApplied();
    }
  });
  QObject::connect(&window, &TfmMainQFB::AboutAsked, &window, [&window] {
    TfmAPropos about(&window);
    about.exec();
  });
}

}  // namespace qfb
