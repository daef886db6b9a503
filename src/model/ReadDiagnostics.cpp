/*
 * Turns a ReadDiagnostics record into English and gathers one part's tally into it. A reader
 * reports each skipped item to an ItemTally, and settle adds the tally's counts to the record,
 * choosing a failure reason when the part came out empty. describeReadProblem and describeSkipped
 * then format the record for display.
 */
#include "model/ReadDiagnostics.h"

#include <algorithm>
#include <cstring>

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
    // The skipped summary is added only when items were skipped, even for a failed load.
    if (d.skipped > 0) text += " (" + describeSkipped(d) + ")";
    return text;
}

void ReadDiagnostics::noteSkipped(const std::string& what, bool unreadable, uint32_t count) {
    for (SkippedKind& k : skippedKinds)
        if (k.unreadable == unreadable && k.what == what) {
            k.count += count;
            return;
        }
    // Once kMaxSkippedKinds distinct kinds are kept, a new kind's items are no longer listed by
    // kind. They still count in skipped and show up as "other items".
    if (skippedKinds.size() < kMaxSkippedKinds) skippedKinds.push_back({what, unreadable, count});
}

namespace {
// The plural of an item's name: every name a reader gives is a count noun.
std::string itemsNamed(const std::string& what, uint32_t count) {
    // The plural simply appends "s": "1 pad", "3 pads".
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}
}  // namespace

std::string describeSkippedKinds(const ReadDiagnostics& d) {
    std::vector<SkippedKind> kinds = d.skippedKinds;
    // Sorts most frequent first. The stable sort keeps kinds with equal counts in the order they
    // were first noted.
    std::stable_sort(kinds.begin(), kinds.end(),
                     [](const SkippedKind& a, const SkippedKind& b) { return a.count > b.count; });
    std::string text;
    uint32_t said = 0;
    for (const SkippedKind& k : kinds) {
        if (!text.empty()) text += ", ";
        // Unreadable items put the word before the name, as in "7 unreadable fp_poly items".
        if (k.unreadable)
            text += std::to_string(k.count) + " unreadable " + k.what + (k.count == 1 ? "" : "s");
        else
            text += itemsNamed(k.what, k.count) + " the host editor cannot take";
        said += k.count;
    }
    // Items left out of the kept kinds are summed here. With 19 skipped and 15 listed, ", 4 other
    // items" is appended.
    if (said < d.skipped) text += (text.empty() ? "" : ", ") + itemsNamed("other item", d.skipped - said);
    return text;
}

std::string describeSkipped(const ReadDiagnostics& d) {
    if (d.skipped == 0) return std::string();
    std::string text = std::to_string(d.skipped) + (d.skipped == 1 ? " item skipped" : " items skipped");
    const std::string kinds = describeSkippedKinds(d);
    if (!kinds.empty()) text += ": " + kinds;
    return text;
}

// Names are compared by content, but only the pointer is stored, so each name must stay valid
// until settle copies it.
void ItemTally::count(const char* what, bool unreadable) {
    for (std::size_t i = 0; i < kindCount_; ++i)
        if (kinds_[i].unreadable == unreadable && std::strcmp(kinds_[i].what, what) == 0) {
            ++kinds_[i].count;
            return;
        }
    // Beyond kMaxSkippedKinds kinds, the item is not listed, but foreign_ or malformed_ still
    // counts it.
    if (kindCount_ < kMaxSkippedKinds) kinds_[kindCount_++] = {what, unreadable, 1};
}

void ItemTally::foreign(const char* what) {
    ++foreign_;
    count(what ? what : "item", false);
}

void ItemTally::malformed(const char* what, uint64_t line) {
    count(what ? what : "item", true);
    // The test is true only for the first malformed item. firstWhat_ may be null, and settle then
    // says "item".
    if (malformed_++ == 0) {
        firstWhat_ = what;
        firstLine_ = line;
    }
}

void ItemTally::settle(ReadDiagnostics* diag, bool partEmpty) const {
    if (!diag) return;
    // skipped() is foreign_ plus malformed_, so it also covers items whose kind was not kept.
    diag->skipped += skipped();
    diag->malformed += malformed_;
    for (std::size_t i = 0; i < kindCount_; ++i)
        diag->noteSkipped(kinds_[i].what, kinds_[i].unreadable, kinds_[i].count);
    diag->adjusted += adjusted_;
    diag->joined += joined_;
    // Only an empty part gets a reason. fail keeps any problem recorded earlier, so an existing
    // reason is not replaced.
    if (!partEmpty) return;
    // Damage takes precedence over foreign items, which take precedence over a plain empty part.
    if (malformed_ > 0)
        diag->fail(ReadProblem::Damaged, std::string("unreadable ") + (firstWhat_ ? firstWhat_ : "item"),
                   firstLine_);
    else if (foreign_ > 0)
        diag->fail(ReadProblem::NothingForHost);
    else
        diag->fail(ReadProblem::EmptyPart);
}

}  // namespace tarv
