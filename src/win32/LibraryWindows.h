#pragma once
// The Win32 face of the online library chooser: the selection dialog 101
// ("ライブラリ選択", with its note when the list may be incomplete) and the
// progress window of a request (the bytes received, with the total and a
// bar of the share when the answer announced its length, and Cancel; the
// request runs on a thread of its own).
// What they do is decided by LibraryChooser.
#include <windows.h>

#include "app/LibraryChooser.h"

namespace tarv::win32 {

class LibraryWindows : public LibraryChooserView {
public:
    void setOwner(HINSTANCE instance, HWND owner) {
        instance_ = instance;
        owner_ = owner;
    }

    int runWithProgress(const std::string& title, const std::function<int(const FetchControl&)>& work) override;
    LibraryDialogAnswer showLibraryDialog(const std::vector<std::string>& names, int selected,
                                          const std::string& note,
                                          const std::function<void(int)>& onRightClick) override;

private:
    HINSTANCE instance_ = nullptr;
    HWND owner_ = nullptr;
};

}  // namespace tarv::win32
