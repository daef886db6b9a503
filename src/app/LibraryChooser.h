#pragma once
// The online KiCad libraries as the user meets them, free of any toolkit:
// the library selection dialog (its list, its buttons, the remembered
// selection, clearing one cached library by a right click), opening the
// chosen library with a progress window, clearing the whole cache, and the
// messages of every failure. A view shows the dialog and the progress
// window, the questions go through the controller's Questions; tests
// realise both with fakes.
#include <functional>
#include <string>
#include <vector>

#include <atomic>

#include "app/ProgressJob.h"
#include "app/ViewInterface.h"
#include "online/OnlineLibrary.h"

namespace tarv {

// The user's answer to the selection dialog.
struct LibraryDialogAnswer {
    bool confirmed = false;  // "選択" (or a double click); false: "キャンセル" or closed
    int index = -1;          // the selected row when confirmed, -1: none
};

class LibraryChooserView {
public:
    virtual ~LibraryChooserView() = default;
    // Runs work off the user-interface thread behind a modal progress window
    // that shows receivedText of the control's progress and a Cancel button;
    // Cancel raises the control's cancel flag. Returns work's result once it
    // has ended.
    virtual int runWithProgress(const std::string& title,
                                const std::function<int(const FetchControl&)>& work) = 0;
    // Shows the modal selection dialog with names (in this order) and row
    // selected (-1: none), and note above the list when it is not empty. A
    // right click on the list with a row selected calls onRightClick(row)
    // while the dialog stays open.
    virtual LibraryDialogAnswer showLibraryDialog(const std::vector<std::string>& names, int selected,
                                                  const std::string& note,
                                                  const std::function<void(int)>& onRightClick) = 0;
};

// The progress line of a request: the bytes received, with the total and
// the percentage when the answer announced its length (total > 0).
std::string receivedText(uint64_t received, uint64_t total);

// One request of a view's runWithProgress: the control its work is given,
// and the job its progress window shows (receivedText of what the control
// reports, with a bar of the share once the total is known; Cancel raises
// the control's cancel flag).
class FetchProgress {
public:
    FetchProgress();
    FetchProgress(const FetchProgress&) = delete;
    FetchProgress& operator=(const FetchProgress&) = delete;
    const FetchControl& control() const { return control_; }
    // The job titled title; it refers to this object, which must outlive it.
    ProgressJob job(const std::string& title);

private:
    std::atomic<bool> cancel_{false};
    std::atomic<uint64_t> received_{0}, total_{0};
    FetchControl control_;
};

// The message of a failed request: its own for a certificate that did not
// verify, a refusal (its HTTP status, and whether for the rate limit), a
// redirect elsewhere, a time-out, an answer too large and memory running
// out; otherwise generic.
std::string fetchFailureText(const FetchReport& report, Text generic);

class LibraryChooser {
public:
    // Neither the questions nor the view are owned.
    LibraryChooser(Questions& ask, LibraryChooserView& view, OnlineContext context);

    // The selection dialog: 0 with the chosen list text (a name without
    // ".pretty") in chosen, otherwise 1 (cancelled or failed; the messages
    // have been shown).
    int runLibraryDialog(std::string& chosen);

    // The whole right click on "...": the dialog, then opening the chosen
    // library. 0 with its parts (list order) and the archive path; 1 when
    // nothing was chosen or the user cancelled; a negative code when the
    // library could not be opened, after the failure's message and
    // "ライブラリがありません" were shown. Only 0 changes what the window
    // should show.
    int chooseAndOpen(PartList& parts, std::string& archivePath);
    // The list text of the library chosen last (without ".pretty").
    const std::string& chosenLibrary() const { return chosen_; }

    // The settings menu's "ライブラリキャッシュクリア": every file of the
    // cache folder. The list in memory stays.
    void clearCache();

    // The row confirmed last (-1: none yet).
    int rememberedSelection() const { return remembered_; }
    OnlineContext& context() { return context_; }

private:
    void askToClear(const std::vector<std::string>& names, int row);

    Questions& ask_;
    LibraryChooserView& view_;
    OnlineContext context_;
    int remembered_ = -1;
    std::string chosen_;
};

}  // namespace tarv
