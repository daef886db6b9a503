#pragma once
// The hand-off to a host editor that runs under Wine: X11 cannot reach its
// Win32 window, so the viewer runs the small Win32 helper tarvhandoff.exe
// under Wine, which brings the window of class "TarvMainClass_1" forward
// and posts it the paste command. The settings file's [Config] WineHandOff
// decides: "auto" (the default: when a Wine window is shown and `wine` is
// on the PATH, `wine <program folder>/tarvhandoff.exe`), "off", or a
// command of the user's own (split into arguments here, never given to a
// shell). Plain C++, so the rules are checked without a display.
#include <optional>
#include <string>
#include <vector>

#include "app/ViewInterface.h"

namespace tarv::platform {

struct WineHandOffSetting {
    enum class Mode { Auto, Off, Command };
    Mode mode = Mode::Auto;
    std::vector<std::string> command;  // with Mode::Command: program and arguments
};

// Splits a command line into arguments the way a POSIX shell splits words,
// without running one: blanks separate; single quotes keep everything up to
// the next single quote; double quotes keep everything but a backslash
// escaping ", \, $ or `; a backslash outside quotes keeps the next byte.
// No variables, globs, redirections or separators: ';', '|', '&', '$' and
// the like are ordinary bytes. None when a quote is not closed or a
// backslash ends the text.
std::optional<std::vector<std::string>> splitCommandLine(const std::string& text);

// The setting from its text (ignoring case for the words "auto" and "off";
// empty: auto). A command that does not split, or splits into nothing,
// counts as off.
WineHandOffSetting parseWineHandOff(const std::string& value);

// What a hand-off does: nothing (no Wine window, no `wine`, or off), run
// command, or tell that the helper is missing (auto, a Wine window shown,
// but no tarvhandoff.exe beside the viewer).
struct WineHandOffPlan {
    enum class Action { None, Run, HelperMissing };
    Action action = Action::None;
    std::vector<std::string> command;  // with Action::Run: program and arguments
};

// The plan for setting as above; helper is the path of tarvhandoff.exe
// beside the viewer, wine the `wine` found on the PATH (empty: none), and
// winePresent whether a Wine window is shown.
WineHandOffPlan planWineHandOff(const WineHandOffSetting& setting, const std::string& helper, bool helperExists,
                                const std::string& wine, bool winePresent);

// What the helper's end means: the host took the paste only when the
// helper ran to its end with status 0 (it posted the paste command); a
// helper that could not start is missing; any other end (status 1: no host
// window, a crash, or ended for taking too long) is not taken.
HandOff handOffOutcome(bool started, bool exitedNormally, int exitStatus);

// The first executable file named name in the folders of path (a PATH
// value); empty when none.
std::string findOnPath(const std::string& name, const char* path);

}  // namespace tarv::platform
