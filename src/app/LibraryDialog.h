#pragma once
// The Qt face of the online library chooser: the selection dialog
// "ライブラリ選択" (with a note when the list may be incomplete) and the
// progress window of a request (bytes received, with a bar when the total
// is known, and Cancel; the request running on a thread of its own). What they do is
// decided by LibraryChooser.
#include <QString>
#include <functional>

#include "app/LibraryChooser.h"

class QWidget;

namespace tarv {

class LibraryDialogView : public LibraryChooserView {
public:
    // The windows are owned by owner (may be null).
    explicit LibraryDialogView(QWidget* owner);

    int runWithProgress(const std::string& title,
                        const std::function<int(const FetchControl&)>& work) override;
    LibraryDialogAnswer showLibraryDialog(const std::vector<std::string>& names, int selected,
                                          const std::string& note,
                                          const std::function<void(int)>& onRightClick) override;

    // Tests look at the dialogs while they are open (called once each is shown).
    std::function<void(QWidget*)> onDialogShown;
    std::function<void(QWidget*)> onProgressShown;

private:
    QWidget* owner_;
};

}  // namespace tarv
