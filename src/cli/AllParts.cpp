#include "cli/AllParts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "base/AtomicFile.h"
#include "base/DisplayText.h"
#include "base/FileSystem.h"
#include "base/InOrderWork.h"
#include "base/Paths.h"
#include "cli/Console.h"
#include "cli/ContactSheet.h"
#include "cli/OutputNames.h"
#include "cli/RenderPng.h"
#include "cli/ShapeDump.h"
#include "model/ClipboardWriter.h"

namespace tarv {

namespace {

// "tarvlib: N/M parts" on stderr, redrawn at most ten times a second, and
// only when stderr is a terminal; wiped before any other line is written.
class Progress {
public:
    explicit Progress(std::size_t total) : total_(total), shown_(stderrIsTerminal()) {}
    ~Progress() { clear(); }
    void step(std::size_t done) {
        if (!shown_) return;
        const auto now = std::chrono::steady_clock::now();
        if (done != total_ && width_ != 0 && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        width_ = static_cast<std::size_t>(
            std::fprintf(stderr, "\rtarvlib: %zu/%zu parts", done, total_));
        std::fflush(stderr);
    }
    void clear() {
        if (!shown_ || width_ == 0) return;
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
        width_ = 0;
    }

private:
    std::size_t total_;
    bool shown_;
    std::size_t width_ = 0;
    std::chrono::steady_clock::time_point last_;
};

// What a worker made of one row, taken in list order.
struct RowOutput {
    std::string reason;                // the row gave no part: why
    std::string skipped;               // the part loaded passing items over: which and why
    std::string text;                  // DumpText, DumpJson: the part as printed
    std::unique_ptr<AtomicFile> file;  // Clip, Render: the file under its temporary name
    bool opened = false;               // Render: the file was made
    bool written = false;              // file holds the whole output
    std::string renderError;           // Render: the renderer's reason, when it failed
    double widthMm = 0, heightMm = 0;  // Render: the part's size
};

// Loads row i and makes its output; file is this worker's own open library.
RowOutput makeRow(const AllPartsJob& job, const ListedLibrary& library, const PartList& list, std::size_t i,
                  const std::string& folder, LineReader& file) {
    using Output = AllPartsJob::Output;
    RowOutput out;
    ReadDiagnostics diag;
    std::unique_ptr<GroupShape> part = loadListedPart(library, list, i, &diag, file);
    if (!part) {
        out.reason = describeReadProblem(diag);
        return out;
    }
    if (diag.skipped > 0) out.skipped = describeSkipped(diag);
    switch (job.output) {
    case Output::DumpText:
        out.text = dumpText(*part);
        break;
    case Output::DumpJson:
        out.text = dumpJson(*part);
        if (!out.text.empty() && out.text.back() == '\n') out.text.pop_back();
        break;
    case Output::Clip: {
        std::vector<uint8_t> block;
        if (clipboardBlock(*part, job.mirror, block) != 0) {
            out.reason = "the part is too large for the clipboard block (over 2 GiB)";
            break;
        }
        // Made in the folder under a unique name; its own name is given in
        // list order (take), when it is renamed into place.
        out.file = std::make_unique<AtomicFile>(folder + "tarvlib");
        out.file->write(block.data(), block.size());
        out.written = out.file->close();
        break;
    }
    case Output::Render: {
        out.file = std::make_unique<AtomicFile>(folder + "tarvlib");
        out.opened = out.file->isOpen();
        std::string png;
        if (out.opened && renderPartPng(*part, job.width, job.height, png, out.renderError, job.fit))
            out.file->write(png);
        out.written = out.file->close();
        Point mn, mx;
        part->bounds(mn, mx);
        out.widthMm = mx.x - mn.x;
        out.heightMm = mx.y - mn.y;
        break;
    }
    }
    return out;
}

int failWrite(const std::string& what) {
    std::fprintf(stderr, "tarvlib: cannot write %s\n", what.c_str());
    return 3;
}

}  // namespace

int writeAllParts(const AllPartsJob& job, const ListedLibrary& library, const PartList& list) {
    using Output = AllPartsJob::Output;
    const bool toFolder = job.output == Output::Clip || job.output == Output::Render;
    std::string folder = job.folder;
    if (toFolder) {
        if (!folder.empty() && findLastOf(folder, kFolderSeparators) + 1 != folder.size())
            folder += kFolderSeparators[0];
        if (folder.empty()) folder = "./";
        if (!makeFolders(folder)) return failWrite("into the folder " + job.folder);
    }
    OutputNames names(fileNamesTakeUtf8());
    std::unique_ptr<AtomicFile> index;
    std::unique_ptr<ContactSheet> sheet;
    if (job.output == Output::Render) {
        index = std::make_unique<AtomicFile>(folder + "index.html");
        if (!index->isOpen()) return failWrite(folder + "index.html");
        sheet = std::make_unique<ContactSheet>(index->stream(), displayText(job.fileShown),
                                               libraryKindName(library.kind), list.size());
    }
    if (job.output == Output::DumpJson) std::fputs("[", stdout);

    Progress progress(list.size());
    std::size_t failed = 0;
    int status = 0;  // set when a write failed and the run stops
    // Each worker keeps its library open: rows in file order read it about once.
    const unsigned workers = std::max(1u, job.workers);
    std::vector<std::unique_ptr<LineReader>> files;
    for (unsigned w = 0; w < workers; ++w) files.push_back(std::make_unique<LineReader>());
    auto make = [&](std::size_t i, unsigned worker) {
        return makeRow(job, library, list, i, folder, *files[worker]);
    };
    // Everything that is seen, in list order: the progress line, the rows'
    // lines on stderr, stdout, the names of the files.
    auto take = [&](std::size_t i, RowOutput& out) {
        progress.step(i);
        const std::string row = partRowText(library.kind, list, i);
        if (!out.reason.empty()) {
            ++failed;
            progress.clear();
            std::fprintf(stderr, "tarvlib: %s: part \"%s\": %s\n", displayText(job.fileShown).c_str(),
                         displayLine(row).c_str(), out.reason.c_str());
            if (sheet) sheet->addFailure(displayText(row), out.reason);
            if (job.output == Output::DumpJson) {
                std::printf("%s\n{\"index\":%zu,\"name\":%s,\"error\":%s}", i ? "," : "", i,
                            jsonString(partDisplayName(library.kind, list[i])).c_str(),
                            jsonString(out.reason).c_str());
            }
            return true;
        }
        if (!out.skipped.empty()) {
            progress.clear();
            std::fprintf(stderr, "tarvlib: %s: part \"%s\": %s\n", displayText(job.fileShown).c_str(),
                         displayLine(row).c_str(), out.skipped.c_str());
        }
        switch (job.output) {
        case Output::DumpText:
            std::printf("part %zu \"%s\"\n", i, displayLine(row).c_str());
            std::fwrite(out.text.data(), 1, out.text.size(), stdout);
            break;
        case Output::DumpJson:
            // The element: the row's index and name (a board row also its
            // reference and which placement of the name it is), then the part
            // exactly as dump --json prints it.
            std::printf("%s\n{\"index\":%zu,\"name\":%s", i ? "," : "", i,
                        jsonString(partDisplayName(library.kind, list[i])).c_str());
            if (!list.label(i).empty() || list.occurrence(i) != 0)
                std::printf(",\"label\":%s,\"occurrence\":%u", jsonString(std::string(list.label(i))).c_str(),
                            static_cast<unsigned>(list.occurrence(i)));
            std::fputs(",\"part\":", stdout);
            std::fwrite(out.text.data(), 1, out.text.size(), stdout);
            std::fputc('}', stdout);
            break;
        case Output::Clip: {
            const std::string path = folder + names.next(displayText(row), ".bin");
            if (!out.written || !out.file->commitAs(path)) {
                status = failWrite(path);
                return false;
            }
            break;
        }
        case Output::Render: {
            const std::string name = names.next(displayText(row), ".png");
            if (!out.opened) {
                status = failWrite(folder + name);
                return false;
            }
            if (!out.renderError.empty()) {
                progress.clear();
                std::fprintf(stderr, "tarvlib: %s\n", out.renderError.c_str());
                status = 3;
                return false;
            }
            if (!out.written || !out.file->commitAs(folder + name)) {
                status = failWrite(folder + name);
                return false;
            }
            sheet->addPart(displayText(row), name, job.width, job.height, out.widthMm, out.heightMm);
            break;
        }
        }
        return true;
    };
    if (!runInOrder<RowOutput>(list.size(), workers, make, take)) return status;
    progress.step(list.size());
    progress.clear();
    if (job.output == Output::DumpJson) std::fputs(list.empty() ? "]\n" : "\n]\n", stdout);
    if (sheet && (!sheet->finish() || !index->commit()))
        return failWrite(folder + "index.html");
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return failWrite("the output");
    if (failed) {
        std::fprintf(stderr, "tarvlib: %s: %zu of %zu parts gave none\n", displayText(job.fileShown).c_str(),
                     failed, list.size());
        return 1;
    }
    return 0;
}

}  // namespace tarv
