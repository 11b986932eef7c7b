#pragma once
// Qt's own texts (standard buttons, file dialogs) in French, whatever the
// user's language: the rest of the program speaks French too.
class QCoreApplication;

namespace qfb {

// Installs Qt's French translations and the French locale. False when the
// translation files are missing (Qt then keeps its English texts).
bool InstallFrenchQt(QCoreApplication& app);

}  // namespace qfb
