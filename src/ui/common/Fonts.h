#pragma once

namespace qfb {

// The windows are laid out for Tahoma. Where the system lacks it, Wine's
// metric-compatible Tahoma is used when installed (Debian's fonts-wine).
void LoadProgramFonts();

}  // namespace qfb
