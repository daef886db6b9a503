/*
 * Reads and edits ini-style profile files, loading the whole file as lines on each call with
 * nothing cached. readLines splits the bytes at LF and drops a CR before it, and sectionOf and
 * keyOf classify each line. readProfileString takes the first matching key in a matching section.
 * writeProfileString changes or inserts one line, then writes the whole file anew through
 * AtomicFile with CR LF endings.
 */
#include "config/ProfileFile.h"

#include "base/AtomicFile.h"
#include "base/FileSystem.h"
#include "base/LineReader.h"
#include "base/TextUtil.h"

#include <cstdio>
#include <vector>

namespace tarv {

namespace {

std::string trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return s.substr(b, e - b);
}

enum class Read { Absent, Whole, TooLarge };

// The lines of the file, CR LF or LF ended. A file larger than
// kMaxProfileBytes is read no further than that (TooLarge).
Read readLines(const std::string& path, std::vector<std::string>& lines) {
    LineReader in;
    if (!in.open(path, LineReader::Mode::Raw)) return Read::Absent;
    std::string line;
    std::string_view piece;
    std::size_t consumed = 0;
    bool pending = false;
    while (in.nextPiece(piece, 4096)) {
        consumed += piece.size();
        if (consumed > kMaxProfileBytes) return Read::TooLarge;
        pending = true;
        if (piece.back() != '\n') {
            line.append(piece);
            continue;
        }
        line.append(piece.substr(0, piece.size() - 1));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        line.clear();
        pending = false;
    }
    if (pending) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return Read::Whole;
}

// The section name of a "[name]" line, or false.
bool sectionOf(const std::string& line, std::string& name) {
    // Text after the closing bracket is ignored: "[ Main ] x" gives Main.
    std::string t = trim(line);
    if (t.size() < 2 || t[0] != '[') return false;
    std::size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = trim(t.substr(1, close - 1));
    return true;
}

// The key of a "key=value" line, or false.
bool keyOf(const std::string& line, std::string& key, std::string& value) {
    // Splits at the first '=', so "a=b=c" has key a and value b=c. A line whose key is empty is
    // not a key line.
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = trim(line.substr(0, eq));
    value = trim(line.substr(eq + 1));
    return !key.empty();
}

}  // namespace

std::string readProfileString(const std::string& path, const std::string& section,
                              const std::string& key, const std::string& fallback,
                              std::size_t maxLength) {
    std::vector<std::string> lines;
    std::string result = fallback;
    if (readLines(path, lines) != Read::Absent) {
        bool inSection = false;
        for (const std::string& line : lines) {
            std::string name, k, v;
            if (sectionOf(line, name)) {
                // Each header resets the match, so a section that appears twice is searched in
                // both places; the first matching key wins.
                inSection = equalNoCase(name, section);
                continue;
            }
            if (inSection && keyOf(line, k, v) && equalNoCase(k, key)) {
                // Values written in quotes lose them, as on Windows.
                if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                    v = v.substr(1, v.size() - 2);
                result = v;
                break;
            }
        }
    }
    // The length is counted in bytes, and it limits the fallback too.
    if (result.size() > maxLength) result.resize(maxLength);
    return result;
}

bool writeProfileString(const std::string& path, const std::string& section,
                        const std::string& key, const std::string& value) {
    std::vector<std::string> lines;
    // Rewriting what was read only in part would lose the rest.
    if (readLines(path, lines) == Read::TooLarge) return false;
    bool inSection = false, sectionSeen = false, done = false;
    // Where an absent key goes: after the last non-blank line of the first matching section, or
    // just before the header that follows that section.
    std::size_t insertAt = lines.size();
    for (std::size_t i = 0; i < lines.size() && !done; ++i) {
        std::string name, k, v;
        if (sectionOf(lines[i], name)) {
            // Only the first section with that name is edited; its end stops the scan.
            if (inSection) {
                insertAt = i;
                break;
            }
            inSection = equalNoCase(name, section);
            if (inSection) {
                sectionSeen = true;
                insertAt = i + 1;
            }
            continue;
        }
        if (inSection) {
            if (keyOf(lines[i], k, v) && equalNoCase(k, key)) {
                // The key keeps the spelling found in the file, and the line is rewritten without
                // spaces around '='.
                lines[i] = k + "=" + value;
                done = true;
            } else if (!trim(lines[i]).empty()) {
                insertAt = i + 1;
            }
        }
    }
    if (!done) {
        if (!sectionSeen) {
            // A file without the section, or no file at all, gets the section appended at the end
            // along with the key.
            lines.push_back("[" + section + "]");
            insertAt = lines.size();
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), key + "=" + value);
    }
    // A fixed temporary name could be a link planted by someone else in a
    // shared folder; the new file is made exclusively, then renamed.
    AtomicFile out(path);
    if (!out.isOpen()) return false;
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    out.write(text);
    if (!out.commit()) return false;
    return true;
}

}  // namespace tarv
