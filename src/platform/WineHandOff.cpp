/*
 * Turns the WineHandOff setting text into a plan and reads back how the helper ended; plain
 * functions with no shared state. parseWineHandOff splits a user command with splitCommandLine,
 * planWineHandOff weighs the setting against whether the helper file exists, the `wine` that
 * findOnPath found and whether a Wine window shows, and handOffOutcome maps the helper's exit to a
 * HandOff.
 */
#include "platform/WineHandOff.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/TextUtil.h"

namespace tarv::platform {

std::optional<std::vector<std::string>> splitCommandLine(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A quote marks a word as started, so an empty quoted pair such as '' still yields one
        // empty argument at the next blank or the end.
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            // The quoted text is copied in one piece; i lands on the closing quote and the loop's
            // ++i resumes after it.
            const std::size_t close = text.find('\'', i + 1);
            if (close == std::string::npos) return std::nullopt;
            word.append(text, i + 1, close - i - 1);
            i = close;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i >= text.size()) return std::nullopt;
                if (text[i] == '"') break;
                // A backslash before any other byte stays literal: "a\b" keeps both the backslash
                // and the b.
                if (text[i] == '\\' && i + 1 < text.size() &&
                    (text[i + 1] == '"' || text[i + 1] == '\\' || text[i + 1] == '$' || text[i + 1] == '`'))
                    ++i;
                word += text[i];
            }
        } else if (c == '\\') {
            if (i + 1 >= text.size()) return std::nullopt;
            word += text[++i];
        } else {
            word += c;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

WineHandOffSetting parseWineHandOff(const std::string& value) {
    WineHandOffSetting s;
    if (value.empty() || equalNoCase(value, "auto")) return s;
    // Any text other than empty or auto is Off until it splits into at least one word.
    s.mode = WineHandOffSetting::Mode::Off;
    if (equalNoCase(value, "off")) return s;
    std::optional<std::vector<std::string>> words = splitCommandLine(value);
    if (words && !words->empty()) {
        s.mode = WineHandOffSetting::Mode::Command;
        s.command = *words;
    }
    return s;
}

WineHandOffPlan planWineHandOff(const WineHandOffSetting& setting, const std::string& helper, bool helperExists,
                                const std::string& wine, bool winePresent) {
    WineHandOffPlan plan;
    switch (setting.mode) {
    case WineHandOffSetting::Mode::Off:
        break;
    case WineHandOffSetting::Mode::Command:
        plan.action = WineHandOffPlan::Action::Run;
        plan.command = setting.command;
        break;
    case WineHandOffSetting::Mode::Auto:
        // Auto looks for a Wine window and `wine` before the helper, so with no Wine window a
        // missing helper is not reported.
        if (!winePresent || wine.empty()) break;
        if (!helperExists) {
            plan.action = WineHandOffPlan::Action::HelperMissing;
            break;
        }
        plan.action = WineHandOffPlan::Action::Run;
        plan.command = {wine, helper};
        break;
    }
    return plan;
}

HandOff handOffOutcome(bool started, bool exitedNormally, int exitStatus) {
    if (!started) return HandOff::HelperMissing;
    return exitedNormally && exitStatus == 0 ? HandOff::Taken : HandOff::NoHost;
}

std::string findOnPath(const std::string& name, const char* path) {
    if (!path || name.empty() || name.find('/') != std::string::npos) return std::string();
    std::string folders = path;
    std::size_t start = 0;
    // The <= also visits a trailing empty entry: for "/bin:" the entries are "/bin" and "", then
    // start becomes 6 and the loop ends.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        // An empty entry would mean the current folder: never searched.
        if (!folder.empty() && folder[0] == '/') {
            const std::string candidate = folder + "/" + name;
            struct stat st;
            // S_ISREG rejects folders, and access checks execute permission on the file the path
            // leads to.
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return std::string();
}

}  // namespace tarv::platform
