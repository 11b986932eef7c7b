/*
 * Wires the main window's signals to the windows they ask for. Bonus, Options and About are built
 * for each request and run modally, so they vanish when closed. The archive search is modeless and
 * reused, and sends the chosen message back to the main window to open.
 */
#include "app/OtherWindows.h"

#include <QLineEdit>
#include <QPointer>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "forum/Catalogue.h"
#include "ui/archive/ArchiveWindow.h"
#include "ui/bonus/BonusWindow.h"
#include "ui/common/QtText.h"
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
    options.LoadArchive(state.Archive.get(), state.ArchiveLimitMb);
    // Only an accepted dialog changes the state; the main window is told afterwards, so it sees
    // the new values.
    if (options.exec() == QDialog::Accepted) {
      ApplyOptions(options, state);
      window.OptionsApplied();
    }
  });
  // One search window, kept once opened: its results stay between uses.
  auto archive = std::make_shared<QPointer<TfmArchive>>();
  // The lambda's copy of the shared pointer keeps the QPointer alive after this function returns.
  // Should the search window be destroyed, the QPointer turns null and the next request builds
  // another.
  QObject::connect(&window, &TfmMainQFB::ArchiveAsked, &window, [&window, archive] {
    if (!*archive) {
      std::vector<std::pair<std::string, QString>> forums;
      for (int i = 0; i < kForumCount; ++i)
        forums.emplace_back(window.State().Forums[i]->Code, ToQ(ForumName(i)));
      // The main window is the parent and so deletes the search window; the forum list is gathered
      // once, at creation.
      auto* w = new TfmArchive(&window, *window.State().Archive, forums);
      QObject::connect(w, &TfmArchive::OpenAsked, &window,
                       [&window](const QString& forum, const QString& topic, int message,
                                 const QString& author, double date) {
                         window.OpenFromArchive(FromQ(forum), FromQ(topic), message, FromQ(author),
                                                date);
                       });
      *archive = w;
    }
    (*archive)->show();
    (*archive)->raise();
    (*archive)->activateWindow();
    (*archive)->edRecherche->setFocus();
  });
  QObject::connect(&window, &TfmMainQFB::AboutAsked, &window, [&window] {
    TfmAPropos about(&window);
    about.exec();
  });
}

}  // namespace qfb
