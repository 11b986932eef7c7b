#pragma once
// The main window asks for the Bonus window, Options and About by its
// signals; the program opens them, so that no window knows another.
namespace qfb {

class TfmMainQFB;

void ConnectOtherWindows(TfmMainQFB& window);

}  // namespace qfb
