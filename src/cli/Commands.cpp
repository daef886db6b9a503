#include "cli/Commands.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/DisplayText.h"
#include "base/FileSystem.h"
#include "base/InOrderWork.h"
#include "base/Paths.h"
#include "config/HostConfig.h"
#include "config/Settings.h"
#include "bitmap/BitmapConversion.h"
#include "bitmap/BitmapSettings.h"
#include "cli/AllParts.h"
#include "cli/RenderPng.h"
#include "cli/ShapeDump.h"
#include "model/ClipboardWriter.h"
#include "readers/Library.h"
#include "readers/font/StrokeFont.h"
#include "readers/kicad_sexpr/PrettyFolder.h"

namespace tarv {

namespace {

// The host configuration of this run, found and read only when a command
// needs it: kind and list of a file named by its path start without it.
struct HostSetup {
    std::string config;       // tarv.ini, or empty for the built-in tables
    bool found = false;       // config is known
    bool tablesRead = false;  // loadHostConfig(config) was called
    std::string folder;       // valid once found
};
HostSetup host;

// Bare library names are looked for in the folder of tarv.ini (ends with '/').
const std::string& hostFolder() {
    if (!host.found) {
        if (host.config.empty()) host.config = findHostConfigQuietly(viewerSettingsPath());
        host.folder = host.config.empty() ? programFolder() : folderOf(host.config);
        host.found = true;
    }
    return host.folder;
}

// Reads the host tables (widths, layers, swap pairs) before a part is loaded.
void readHostTables() {
    if (host.tablesRead) return;
    hostFolder();
    loadHostConfig(host.config);
    host.tablesRead = true;
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "tarvlib: %s (see tarvlib --help)\n", message.c_str());
    return 2;
}

int fail(int status, const std::string& message) {
    std::fprintf(stderr, "tarvlib: %s\n", message.c_str());
    return status;
}

// FILE as the user typed it: a path, or a bare name that is looked for in
// the current folder first and then in the host folder.
std::string resolveFile(const std::string& file) {
    if (file.find('/') != std::string::npos || file.find('\\') != std::string::npos) return file;
    if (fileOpens(file) || isPrettyFolder(file)) return "./" + file;
    return resolveLibraryPath(file, hostFolder());
}

// The one stderr line of a library that gave nothing: the file as the user
// wrote it, then the reason.
int failFile(int status, const std::string& file, const ReadDiagnostics& diag) {
    return fail(status, displayText(file) + ": " + describeReadProblem(diag));
}

// Lists FILE into entries and tells which library they came from; 0 or an
// exit status (3 when it does not open or is no library). A library that
// lists nothing says so on stderr and is no error.
int listFile(const std::string& file, PartList& entries, ListedLibrary& listed) {
    ReadDiagnostics diag;
    listed = listParts(resolveFile(file), hostFolder(), entries, &diag);
    if (listed.kind == NoLibrary) return failFile(3, file, diag);
    if (entries.empty()) failFile(0, file, diag);
    return 0;
}

struct PartArgs {
    std::string file;
    std::string name;
    long index = -1;
    bool byIndex = false;
    bool json = false;
    bool mirror = false;
    bool all = false;  // every row of the list: dump to stdout, clip and render into a folder
    unsigned jobs = 0;  // --all: threads that load the parts (-j N), 0: all cores
    std::string out;
    int width = 318, height = 318;  // render: the viewer's preview size
    bool fit = false;               // render: the part fills the picture
};

// The most threads -j takes.
constexpr long kMaxJobs = 256;

// "WxH" with both sides 1 .. 8192.
bool parseSize(const std::string& text, int& w, int& h) {
    std::size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    long v[2];
    std::string parts[2] = {text.substr(0, x), text.substr(x + 1)};
    for (int i = 0; i < 2; ++i) {
        if (parts[i].find_first_not_of("0123456789") != std::string::npos || parts[i].size() > 5)
            return false;
        v[i] = std::strtol(parts[i].c_str(), nullptr, 10);
        if (v[i] < 1 || v[i] > 8192) return false;
    }
    w = static_cast<int>(v[0]);
    h = static_cast<int>(v[1]);
    return true;
}

// A whole decimal number lo..hi.
bool parseNumber(const std::string& text, long lo, long hi, long& value) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::strtol(text.c_str(), nullptr, 10);
    return value >= lo && value <= hi;
}

// Takes the picture settings out of args into the process-wide bitmap
// settings: --layers R,G,B,Y,M,C,W[,K] (a 6-bit layer mask per colour,
// black last and 0 when left out), --fill 0..4 and --size 0..7 (render
// keeps its --size WxH). 0 or an exit status.
int takePictureOptions(const std::string& command, std::vector<std::string>& args) {
    BitmapInputSettings& settings = bitmapInputSettings();
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool layers = a == "--layers" && command != "sizes";
        bool fill = a == "--fill";
        bool size = a == "--size" && command != "sizes" &&
                    !(command == "render" && i + 1 < args.size() && args[i + 1].find('x') != std::string::npos);
        if (!layers && !fill && !size) {
            rest.push_back(a);
            continue;
        }
        if (i + 1 >= args.size()) return usageError(a + " needs a value");
        const std::string& v = args[++i];
        long n = 0;
        if (fill) {
            if (!parseNumber(v, 0, kFillWidthCount - 1, n)) return usageError("--fill needs 0 to 4");
            settings.fillIndex = static_cast<int32_t>(n);
        } else if (size) {
            if (!parseNumber(v, 0, kMaxSizeIndex, n)) return usageError("--size needs 0 to 7 (render: or WxH)");
            settings.sizeIndex = static_cast<int32_t>(n);
        } else {
            // Seven masks as the colours were defined, or eight with black.
            const char* const kLayersUsage = "--layers needs seven or eight masks 0 to 63: R,G,B,Y,M,C,W[,K]";
            std::array<int32_t, kBitmapColourCount> masks{};
            std::size_t at = 0;
            int count = 0;
            for (bool more = true; more;) {
                std::size_t comma = v.find(',', at);
                more = comma != std::string::npos;
                if (count == kBitmapColourCount ||
                    !parseNumber(v.substr(at, more ? comma - at : std::string::npos), 0, 63, n))
                    return usageError(kLayersUsage);
                masks[count++] = static_cast<int32_t>(n);
                at = comma + 1;
            }
            if (count < kBlackRow) return usageError(kLayersUsage);  // black alone may be left out
            settings.layerMasks = masks;
        }
    }
    args.swap(rest);
    return 0;
}

int parsePartArgs(const std::string& command, const std::vector<std::string>& args, PartArgs& pa) {
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--index") {
            if (i + 1 >= args.size()) return usageError("--index needs a number");
            char* end = nullptr;
            errno = 0;
            long n = std::strtol(args[i + 1].c_str(), &end, 10);
            if (args[i + 1].empty() || *end || n < 0 || errno) return usageError("bad index " + args[i + 1]);
            pa.index = n;
            pa.byIndex = true;
            ++i;
        } else if (a == "--json" && command == "dump") {
            pa.json = true;
        } else if (a == "--mirror" && command == "clip") {
            pa.mirror = true;
        } else if (a == "--all") {
            pa.all = true;
        } else if (a == "-j") {
            long n = 0;
            if (i + 1 >= args.size() || !parseNumber(args[i + 1], 1, kMaxJobs, n))
                return usageError("-j needs a number of threads, 1 to " + std::to_string(kMaxJobs));
            pa.jobs = static_cast<unsigned>(n);
            ++i;
        } else if (a == "-o" && (command == "clip" || command == "render")) {
            if (i + 1 >= args.size()) return usageError("-o needs a file");
            pa.out = args[++i];
        } else if (a == "--fit" && command == "render") {
            pa.fit = true;
        } else if (a == "--size" && command == "render") {
            if (i + 1 >= args.size() || !parseSize(args[i + 1], pa.width, pa.height))
                return usageError("--size needs WxH, each side 1 to 8192");
            ++i;
        } else if (a.size() > 1 && a[0] == '-' && positional.size() != 1) {
            return usageError("unknown option " + a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.empty()) return usageError(command + " needs a FILE");
    pa.file = positional[0];
    if (pa.jobs && !pa.all) return usageError("-j goes with --all");
    if (pa.all) {
        if (positional.size() != 1 || pa.byIndex)
            return usageError(command + " --all takes FILE alone, no NAME or --index");
        if (pa.out.empty() && command != "dump") return usageError(command + " --all needs -o FOLDER");
    } else if (pa.byIndex) {
        if (positional.size() != 1) return usageError("give either NAME or --index N");
    } else {
        if (positional.size() != 2) return usageError(command + " needs FILE and NAME (or --index N)");
        pa.name = positional[1];
    }
    return 0;
}

// Loads the chosen part: NAME (on a board its first placement), or row N
// of the list, which on a board is that row's own placement. 0 or an exit
// status, with the reason on stderr.
int loadChosenPart(const PartArgs& pa, std::unique_ptr<GroupShape>& part) {
    ReadDiagnostics diag;
    std::string shown = pa.name;
    if (pa.byIndex) {
        PartList entries;
        ListedLibrary library;
        if (int r = listFile(pa.file, entries, library)) return r;
        if (static_cast<std::size_t>(pa.index) >= entries.size())
            return fail(1, "no part with index " + std::to_string(pa.index) + " (the list has " +
                               std::to_string(entries.size()) + ")");
        const std::size_t row = static_cast<std::size_t>(pa.index);
        shown = partRowText(library.kind, entries, row);
        part = loadListedPart(library, entries, row, &diag);
    } else {
        // A named part needs only the kind, not the whole list.
        const std::string path = resolveFile(pa.file);
        const LibraryKind kind = detectLibraryAt(path, &diag);
        if (kind == NoLibrary) return failFile(3, pa.file, diag);
        // A picture lists one entry: its file name.
        if (kind == PictureFile && pa.name != fileNameOf(path))
            diag.fail(ReadProblem::NoSuchPart);
        else
            part = loadPart(kind, path, pa.name, nullptr, nullptr, &diag);
        // A name typed as UTF-8 (the Windows command line is read so) for a
        // part whose name the library holds in CP932.
        const std::string cp932 = toCp932(pa.name);
        if (!part && diag.problem == ReadProblem::NoSuchPart && kind != PictureFile && cp932 != pa.name) {
            diag = ReadDiagnostics();
            part = loadPart(kind, path, cp932, nullptr, nullptr, &diag);
        }
    }
    if (!part)
        return fail(1, displayText(pa.file) + ": part \"" + displayLine(shown) + "\": " +
                           describeReadProblem(diag));
    // A part that loads says too what it passed over; the exit status stays 0.
    if (diag.skipped > 0)
        fail(0, displayText(pa.file) + ": part \"" + displayText(shown) + "\": " + describeSkipped(diag));
    return 0;
}

int cmdSizes(const std::vector<std::string>& args) {
    if (args.size() != 1) return usageError("sizes needs exactly one PICTURE");
    std::string path = resolveFile(args[0]);
    LineReader in;
    if (!in.open(path, LineReader::Mode::Raw)) return fail(3, "cannot open " + args[0]);
    if (detectLibraryKind(in, path) != PictureFile) return fail(3, args[0] + " is not a picture file");
    ReadDiagnostics diag;
    std::optional<BitmapPicture> picture = loadPicture(in, &diag);
    if (!picture) return fail(1, args[0] + " could not be decoded: " + describeReadProblem(diag));
    const BitmapInputSettings& settings = bitmapInputSettings();
    for (const std::string& text : sizeListTexts(FillWidthTexts[settings.fillIndex], picture->width,
                                                 picture->height))
        std::printf("%s\n", text.c_str());
    return 0;
}

int cmdKind(const std::vector<std::string>& args) {
    if (args.size() != 1) return usageError("kind needs exactly one FILE");
    ReadDiagnostics diag;
    const LibraryKind kind = detectLibraryAt(resolveFile(args[0]), &diag);
    // A file that does not open has no kind to print.
    if (diag.problem == ReadProblem::CannotOpen) return failFile(3, args[0], diag);
    std::printf("%s\n", libraryKindName(kind));
    if (kind == NoLibrary) return failFile(3, args[0], diag);
    return 0;
}

int cmdList(const std::vector<std::string>& args) {
    bool utf8 = false;
    std::vector<std::string> files;
    for (const auto& a : args) {
        if (a == "--utf8") utf8 = true;
        else files.push_back(a);
    }
    if (files.size() != 1) return usageError("list needs exactly one FILE");
    PartList entries;
    ListedLibrary library;
    if (int r = listFile(files[0], entries, library)) return r;
    // Written through the stdio buffer entry by entry: no second copy of a
    // list that may hold hundreds of thousands of names. Raw: the names a
    // NAME argument takes; --utf8: the rows as the viewer shows them (a
    // board's placements with their references).
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string_view e = entries[i];
        if (utf8) {
            std::string shown = displayLine(partRowText(library.kind, entries, i));
            std::fwrite(shown.data(), 1, shown.size(), stdout);
        } else {
            std::fwrite(e.data(), 1, e.size(), stdout);
        }
        std::fputc('\n', stdout);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return fail(3, "writing the list failed");
    return 0;
}

// dump, clip and render --all: every row of one listing, in list order.
int runAll(const PartArgs& pa, AllPartsJob::Output output) {
    PartList entries;
    ListedLibrary library;
    if (int r = listFile(pa.file, entries, library)) return r;
    AllPartsJob job;
    job.output = output;
    job.fileShown = pa.file;
    job.folder = pa.out;
    job.mirror = pa.mirror;
    job.width = pa.width;
    job.height = pa.height;
    // Never more threads than rows.
    job.workers = static_cast<unsigned>(std::min<std::size_t>(pa.jobs ? pa.jobs : allCores(), entries.size()));
    job.fit = pa.fit;
    return writeAllParts(job, library, entries);
}

int cmdDump(const std::vector<std::string>& args) {
    PartArgs pa;
    if (int r = parsePartArgs("dump", args, pa)) return r;
    if (pa.all) return runAll(pa, pa.json ? AllPartsJob::Output::DumpJson : AllPartsJob::Output::DumpText);
    std::unique_ptr<GroupShape> part;
    if (int r = loadChosenPart(pa, part)) return r;
    std::string text = pa.json ? dumpJson(*part) : dumpText(*part);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

int cmdClip(const std::vector<std::string>& args) {
    PartArgs pa;
    if (int r = parsePartArgs("clip", args, pa)) return r;
    if (pa.all) return runAll(pa, AllPartsJob::Output::Clip);
    std::unique_ptr<GroupShape> part;
    if (int r = loadChosenPart(pa, part)) return r;
    std::vector<uint8_t> block;
    if (clipboardBlock(*part, pa.mirror, block) != 0)
        return fail(1, "the part is too large for the clipboard block (over 2 GiB)");
    FILE* out = stdout;
    if (!pa.out.empty()) {
        out = openFile(pa.out, "wb");
        if (!out) return fail(3, "cannot write " + pa.out);
    }
    bool ok = std::fwrite(block.data(), 1, block.size(), out) == block.size();
    ok = (std::fflush(out) == 0) && ok;
    if (out != stdout) ok = (std::fclose(out) == 0) && ok;
    if (!ok) return fail(3, "writing the block failed");
    return 0;
}

int cmdRender(const std::vector<std::string>& args) {
    PartArgs pa;
    if (int r = parsePartArgs("render", args, pa)) return r;
    if (pa.all) return runAll(pa, AllPartsJob::Output::Render);
    if (pa.out.empty()) return usageError("render needs -o OUT.png");
    std::unique_ptr<GroupShape> part;
    if (int r = loadChosenPart(pa, part)) return r;
    std::string png, error;
    if (!renderPartPng(*part, pa.width, pa.height, png, error, pa.fit)) return fail(3, error);
    // Written as clip writes its block: a short write or a failed close
    // (a full disk) is an error, never a truncated picture with status 0.
    FILE* out = openFile(pa.out, "wb");
    if (!out) return fail(3, "cannot write " + pa.out);
    bool ok = std::fwrite(png.data(), 1, png.size(), out) == png.size();
    ok = (std::fflush(out) == 0) && ok;
    ok = (std::fclose(out) == 0) && ok;
    if (!ok) return fail(3, "writing " + pa.out + " failed");
    return 0;
}

}  // namespace

int runCommand(const std::string& command, const std::vector<std::string>& args,
               const CliOptions& options) {
    if (!options.fontPath.empty()) setStrokeFontPath(options.fontPath);
    host = HostSetup();
    host.config = options.hostConfig;
    host.found = !options.hostConfig.empty();
    if (host.found) host.folder = folderOf(options.hostConfig);
    // Parts are read with the host tables; naming and listing need none.
    if (command == "dump" || command == "clip" || command == "render") readHostTables();
    std::vector<std::string> rest = args;
    if (command == "list" || command == "dump" || command == "clip" || command == "render" ||
        command == "sizes") {
        if (int r = takePictureOptions(command, rest)) return r;
    }
    if (command == "kind") return cmdKind(rest);
    if (command == "sizes") return cmdSizes(rest);
    if (command == "list") return cmdList(rest);
    if (command == "dump") return cmdDump(rest);
    if (command == "clip") return cmdClip(rest);
    if (command == "render") return renderAvailable() ? cmdRender(rest) : fail(3, kRenderUnavailable);
    if (command == "online") return runOnlineCommand(rest);
    return usageError("unknown command " + command);
}

}  // namespace tarv
