#include "model/ReadDiagnostics.h"

namespace tarv {

std::string describeReadProblem(const ReadDiagnostics& d) {
    const char* what = "";
    switch (d.problem) {
    case ReadProblem::None: return std::string();
    case ReadProblem::CannotOpen: what = "cannot open"; break;
    case ReadProblem::NotALibrary: what = "not a library"; break;
    case ReadProblem::NoParts: what = "the library holds no part"; break;
    case ReadProblem::NoSuchPart: what = "no such part"; break;
    case ReadProblem::EmptyPart: what = "empty part"; break;
    case ReadProblem::NothingForHost: what = "the part holds nothing the host editor can take"; break;
    case ReadProblem::Damaged: what = "damaged part"; break;
    case ReadProblem::TooLarge: what = "the part is too large"; break;
    case ReadProblem::CrcError: what = "CRC error"; break;
    case ReadProblem::PictureUnreadable: what = "the picture cannot be read"; break;
    case ReadProblem::NoLayerAssigned: what = "no colour of the picture is assigned to a layer"; break;
    case ReadProblem::Unsupported: what = "not supported"; break;
    case ReadProblem::OutOfMemory: what = "out of memory"; break;
    case ReadProblem::EmptyFile: what = "the file is empty"; break;
    }
    std::string text;
    if (d.line > 0) text = "line " + std::to_string(d.line) + ": ";
    text += what;
    if (!d.detail.empty()) text += ": " + d.detail;
    if (d.skipped > 0)
        text += " (" + std::to_string(d.skipped) + (d.skipped == 1 ? " item" : " items") + " skipped)";
    return text;
}

void ItemTally::malformed(const char* what, uint64_t line) {
    if (malformed_++ == 0) {
        firstWhat_ = what;
        firstLine_ = line;
    }
}

void ItemTally::settle(ReadDiagnostics* diag, bool partEmpty) const {
    if (!diag) return;
    diag->skipped += skipped();
    diag->malformed += malformed_;
    diag->adjusted += adjusted_;
    diag->joined += joined_;
    if (!partEmpty) return;
    if (malformed_ > 0)
        diag->fail(ReadProblem::Damaged, std::string("unreadable ") + (firstWhat_ ? firstWhat_ : "item"),
                   firstLine_);
    else if (foreign_ > 0)
        diag->fail(ReadProblem::NothingForHost);
    else
        diag->fail(ReadProblem::EmptyPart);
}

}  // namespace tarv
