/*
 * Passes a file name from a second start of the viewer to the one already running, through
 * WM_COPYDATA. handOverToViewer finds the running viewer's window by class, sends the bytes tagged
 * with kHandOverMark from a hidden message-only window, and waits up to five seconds for a TRUE
 * answer. On the receiving side, acceptHandOver checks the tag, size and NUL bytes. It also
 * requires a sending window that belongs to another process running the same executable under the
 * same user, and only then returns the name.
 */
#include "win32/HandOver.h"

#include <memory>
#include <vector>

#include "win32/Resources.h"

namespace tarv::win32 {

namespace {

// How long a second start waits for the running viewer to answer.
constexpr UINT kAnswerTimeoutMs = 5000;

// Deleter that lets unique_ptr close a handle on every return path; null handles are skipped.
struct HandleCloser {
    void operator()(HANDLE h) const {
        if (h) CloseHandle(h);
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The user's security identifier of the token, as bytes (empty: unknown).
std::vector<BYTE> tokenUser(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
    Handle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0 || size > 4096) return {};
    std::vector<BYTE> info(size);
    if (!GetTokenInformation(token, TokenUser, info.data(), size, &size)) return {};
    PSID sid = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
    if (!IsValidSid(sid)) return {};
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(bytes, bytes + GetLengthSid(sid));
}

std::wstring programFile(HANDLE process) {
    // size goes in as the buffer's capacity and comes back as the path length without the
    // terminating NUL, which resize keeps.
    std::wstring path(MAX_PATH * 4, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    if (!QueryFullProcessImageNameW(process, 0, path.data(), &size)) return std::wstring();
    path.resize(size);
    return path;
}

// True when the process pid runs this program's file for this program's user.
bool sameProgramAndUser(DWORD pid) {
    Handle other(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!other) return false;
    const std::wstring theirs = programFile(other.get()), ours = programFile(GetCurrentProcess());
    // TRUE makes the comparison ignore case. The size limit keeps the int casts in range.
    if (theirs.empty() || ours.empty() || theirs.size() > 0x7fffffff ||
        CompareStringOrdinal(theirs.c_str(), static_cast<int>(theirs.size()), ours.c_str(),
                             static_cast<int>(ours.size()), TRUE) != CSTR_EQUAL)
        return false;
    const std::vector<BYTE> theirUser = tokenUser(other.get()), ourUser = tokenUser(GetCurrentProcess());
    return !theirUser.empty() && theirUser == ourUser;
}

}  // namespace

bool handOverToViewer(const std::string& file) {
    // Names over the limit are refused here, as acceptHandOver would refuse them anyway.
    if (file.size() > kMaxHandOverBytes) return false;
    HWND viewer = FindWindowA(TARV_MAIN_CLASS, nullptr);
    if (!viewer) return false;
    DWORD pid = 0;
    GetWindowThreadProcessId(viewer, &pid);
    // The viewer raises its own window: let it come to the front.
    AllowSetForegroundWindow(pid);
    // The receiver asks who sent it: a window of this process.
    HWND sender = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!sender) return false;
    COPYDATASTRUCT data{};
    data.dwData = kHandOverMark;
    data.cbData = static_cast<DWORD>(file.size());
    // An empty name goes as a null pointer with size 0, which acceptHandOver accepts as an empty
    // string.
    data.lpData = file.empty() ? nullptr : const_cast<char*>(file.data());
    DWORD_PTR answer = 0;
    // SMTO_ABORTIFHUNG gives up at once on a hung viewer. The hand-over counts only when the send
    // completed and the viewer answered TRUE.
    const LRESULT sent = SendMessageTimeoutW(viewer, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                                             reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                             kAnswerTimeoutMs, &answer);
    // The sender is destroyed only after the send returns, since the receiver looks up its process
    // during the message.
    DestroyWindow(sender);
    return sent != 0 && answer == TRUE;
}

std::optional<std::string> acceptHandOver(HWND sender, const COPYDATASTRUCT& data) {
    if (data.dwData != kHandOverMark || data.cbData > kMaxHandOverBytes) return std::nullopt;
    if (data.cbData > 0 && !data.lpData) return std::nullopt;
    const char* bytes = static_cast<const char*>(data.lpData);
    // The bytes are copied at once, because WM_COPYDATA data is valid only while the message is
    // handled.
    const std::string file(bytes ? bytes : "", data.cbData);
    if (file.find('\0') != std::string::npos) return std::nullopt;
    DWORD pid = 0;
    // A dead or unknown sender, a pid of 0, or this process itself is refused.
    if (!sender || !IsWindow(sender) || !GetWindowThreadProcessId(sender, &pid) || pid == 0 ||
        pid == GetCurrentProcessId())
        return std::nullopt;
    if (!sameProgramAndUser(pid)) return std::nullopt;
    return file;
}

}  // namespace tarv::win32
