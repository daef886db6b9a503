// tarvhandoff.exe: the hand-off to a host editor that runs under Wine, for
// the X11 viewer, which cannot reach Win32 windows itself. The part is
// already on the clipboard (an X11 clipboard target reaches Wine's
// programs as the registered format of the same name); this finds the
// window of class "TarvMainClass_1" through its owner chain, brings it
// forward and posts it the paste command. Exit status 0 when the host
// editor was told, 1 when it has no window.
#include <windows.h>

#include "win32/HostWindows.h"

int main() { return tarv::win32::handOffToHostWindow() ? 0 : 1; }
