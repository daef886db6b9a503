#pragma once
#include <string>
#include <vector>

namespace tarv {

struct CliOptions {
    std::string fontPath;  // empty: beside the program
    // The host configuration given with --ini (already known to open), or
    // empty: then it is found as the viewer finds it, and only by a command
    // that needs it (the host tables, or the host folder for a bare name).
    std::string hostConfig;
};

// Runs one command; returns the process exit status (0 done, 1 no such part
// or no part read, 2 usage error, 3 file not opened or not a library).
int runCommand(const std::string& command, const std::vector<std::string>& args,
               const CliOptions& options);

// "online list" and "online get NAME" (options --cache DIR, --settings INI):
// 0 done, 2 usage error, 4 the library list or the library could not be had.
int runOnlineCommand(const std::vector<std::string>& args);

}  // namespace tarv
