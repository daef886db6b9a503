#include "cli/AllParts.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "base/DisplayText.h"
#include "base/FileSystem.h"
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

// A file of ours in the folder: written under a temporary name there and
// renamed into place, so that a name that was a link or another program's
// file is replaced, never written through, and no half file is left.
class FolderFile {
public:
    FolderFile(const std::string& folder, const std::string& name) : path_(folder + name) {
        const int fd = createTempFile(folder, "tarvlib", temp_);
        if (fd >= 0) file_ = fdopen(fd, "wb");
    }
    ~FolderFile() {
        if (file_) std::fclose(file_);
        if (!temp_.empty()) removeFile(temp_);
    }
    FolderFile(const FolderFile&) = delete;
    FolderFile& operator=(const FolderFile&) = delete;
    std::FILE* stream() const { return file_; }
    const std::string& tempPath() const { return temp_; }
    const std::string& path() const { return path_; }
    // Closes and renames into place; false when anything failed.
    bool commit() {
        if (!file_) return false;
        bool ok = std::ferror(file_) == 0;
        ok = std::fclose(file_) == 0 && ok;
        file_ = nullptr;
        if (ok && replaceFile(temp_, path_)) temp_.clear();
        else ok = false;
        return ok;
    }

private:
    std::string path_, temp_;
    std::FILE* file_ = nullptr;
};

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
    std::unique_ptr<FolderFile> index;
    std::unique_ptr<ContactSheet> sheet;
    if (job.output == Output::Render) {
        index = std::make_unique<FolderFile>(folder, "index.html");
        if (!index->stream()) return failWrite(index->path());
        sheet = std::make_unique<ContactSheet>(index->stream(), displayText(job.fileShown),
                                               libraryKindName(library.kind), list.size());
    }
    if (job.output == Output::DumpJson) std::fputs("[", stdout);

    Progress progress(list.size());
    std::size_t failed = 0;
    LineReader file;  // kept open: rows in file order read it about once
    for (std::size_t i = 0; i < list.size(); ++i) {
        progress.step(i);
        const std::string row = partRowText(library.kind, list, i);
        ReadDiagnostics diag;
        std::unique_ptr<GroupShape> part = loadListedPart(library, list, i, &diag, file);
        std::vector<uint8_t> block;
        std::string reason;
        if (part && job.output == Output::Clip && clipboardBlock(*part, job.mirror, block) != 0)
            reason = "the part is too large for the clipboard block (over 2 GiB)";
        else if (!part)
            reason = describeReadProblem(diag);
        if (!reason.empty()) {
            ++failed;
            progress.clear();
            std::fprintf(stderr, "tarvlib: %s: part \"%s\": %s\n", displayText(job.fileShown).c_str(),
                         displayText(row).c_str(), reason.c_str());
            if (sheet) sheet->addFailure(displayText(row), reason);
            if (job.output == Output::DumpJson) {
                std::printf("%s\n{\"index\":%zu,\"name\":%s,\"error\":%s}", i ? "," : "", i,
                            jsonString(partDisplayName(library.kind, list[i])).c_str(),
                            jsonString(reason).c_str());
            }
            continue;
        }
        switch (job.output) {
        case Output::DumpText: {
            std::printf("part %zu \"%s\"\n", i, displayText(row).c_str());
            const std::string text = dumpText(*part);
            std::fwrite(text.data(), 1, text.size(), stdout);
            break;
        }
        case Output::DumpJson: {
            // The element: the row's index and name (a board row also its
            // reference and which placement of the name it is), then the part
            // exactly as dump --json prints it.
            std::printf("%s\n{\"index\":%zu,\"name\":%s", i ? "," : "", i,
                        jsonString(partDisplayName(library.kind, list[i])).c_str());
            if (!list.label(i).empty() || list.occurrence(i) != 0)
                std::printf(",\"label\":%s,\"occurrence\":%u", jsonString(std::string(list.label(i))).c_str(),
                            static_cast<unsigned>(list.occurrence(i)));
            std::string json = dumpJson(*part);
            if (!json.empty() && json.back() == '\n') json.pop_back();
            std::fputs(",\"part\":", stdout);
            std::fwrite(json.data(), 1, json.size(), stdout);
            std::fputc('}', stdout);
            break;
        }
        case Output::Clip: {
            FolderFile file(folder, names.next(displayText(row), ".bin"));
            if (!file.stream()) return failWrite(file.path());
            std::fwrite(block.data(), 1, block.size(), file.stream());
            if (!file.commit()) return failWrite(file.path());
            break;
        }
        case Output::Render: {
            const std::string name = names.next(displayText(row), ".png");
            FolderFile file(folder, name);
            std::string error;
            if (!file.stream()) return failWrite(file.path());
            if (!renderPartPng(*part, job.width, job.height, file.tempPath(), error, job.fit)) {
                progress.clear();
                std::fprintf(stderr, "tarvlib: %s\n", error.c_str());
                return 3;
            }
            if (!file.commit()) return failWrite(file.path());
            Point mn, mx;
            part->bounds(mn, mx);
            sheet->addPart(displayText(row), name, job.width, job.height, mx.x - mn.x, mx.y - mn.y);
            break;
        }
        }
    }
    progress.step(list.size());
    progress.clear();
    if (job.output == Output::DumpJson) std::fputs(list.empty() ? "]\n" : "\n]\n", stdout);
    if (sheet && (!sheet->finish() || !index->commit())) return failWrite(index->path());
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return failWrite("the output");
    if (failed) {
        std::fprintf(stderr, "tarvlib: %s: %zu of %zu parts gave none\n", displayText(job.fileShown).c_str(),
                     failed, list.size());
        return 1;
    }
    return 0;
}

}  // namespace tarv
