// Clipboard and single instance of the platform layer.
#include "platform/Platform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdlib>
#include <unistd.h>

#include "model/ClipboardWriter.h"
#include "platform/InstanceChannel.h"
#include "platform/InstanceLock.h"

namespace tarv::platform {

int putClipboardBlock(const std::vector<uint8_t>& block) {
    QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard)
        return -4;
    const QByteArray bytes(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size()));
    auto* data = new QMimeData;  // the clipboard takes ownership
    data->setData(QString::fromLatin1(kClipboardFormatName), bytes);
    clipboard->setMimeData(data, QClipboard::Clipboard);
    // Taking the X selection can fail; then the clipboard does not hand out
    // our block and the copy must not count as done.
    const QMimeData* now = clipboard->mimeData(QClipboard::Clipboard);
    if (!now || now->data(QString::fromLatin1(kClipboardFormatName)) != bytes)
        return -5;
    return 0;
}

namespace {
// The folder and name of the lock, once taken or found held: the hand-over
// socket lies beside it.
std::string lockFolder;
std::string lockName;
}  // namespace

bool acquireSingleInstance() {
    // The descriptor stays open (and locked) until the process ends.
    static int held = -1;
    if (held >= 0)
        return true;
    const uid_t uid = getuid();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* display = std::getenv("DISPLAY");
    if (!display || !display[0])
        display = std::getenv("WAYLAND_DISPLAY");
    lockName = instanceLockName(display);
    LockResult r = LockResult::Unavailable;
    if (runtime && runtime[0] == '/') {
        lockFolder = runtime;
        r = lockInstanceFile(lockFolder, lockName, false, uid, &held);
    }
    if (r == LockResult::Unavailable) {
        lockFolder = instanceLockFolder(nullptr, uid);
        r = lockInstanceFile(lockFolder, lockName, true, uid, &held);
    }
    if (r == LockResult::Unavailable)
        lockFolder.clear();
    // Only a lock held by another instance stops the start; when no lock can
    // be made at all the viewer still runs, as it would without the mutex.
    return r != LockResult::HeldElsewhere;
}

bool handOverToRunningInstance(const std::string& file) {
    return !lockFolder.empty() && sendHandOver(lockFolder, lockName, file, 1000);
}

int listenForHandOver() { return lockFolder.empty() ? -1 : platform::listenForHandOver(lockFolder, lockName); }

}  // namespace tarv::platform
