#pragma once
// The hand-over from a second start to the running viewer: a Unix socket in
// the folder of the single-instance lock (private to the user), on which
// the running viewer listens and a second start sends the file it was given
// ("TarvLibView FILE"), or nothing, before it exits. Plain POSIX, no Qt.
//
// A message is the text "TARVLIBVIEW1 ", the file's length in decimal, a
// line feed and the file's bytes; the listener answers "ok\n" once it has
// taken it. Only a peer of the listener's own user is heard.
#include <string>
#include <sys/types.h>

namespace tarv::platform {

// The longest file path a message carries.
constexpr std::size_t kMaxHandOverPath = 4096;

// The message for file.
std::string encodeHandOver(const std::string& file);
// Reads a whole message from bytes into file. 1: complete, 0: more bytes
// needed, -1: not a message (or a path longer than kMaxHandOverPath).
int decodeHandOver(const std::string& bytes, std::string& file);

// The socket's file name beside the lock file lockName.
inline std::string instanceSocketName(const std::string& lockName) { return lockName + ".socket"; }

// Sends file to the viewer listening beside the lock lockName in folder and waits at most timeoutMs
// for its answer. True when it took the file.
bool sendHandOver(const std::string& folder, const std::string& lockName, const std::string& file, int timeoutMs);

// Listens beside the lock lockName in folder (replacing a socket file left by an instance that has
// ended; the caller holds the lock). The non-blocking listening descriptor,
// or -1.
int listenForHandOver(const std::string& folder, const std::string& lockName);

// Accepts one waiting connection on the listening descriptor and reads its
// message, waiting at most timeoutMs. True with file when a peer of user
// uid sent a whole message (it is answered); false otherwise.
bool receiveHandOver(int listening, uid_t uid, int timeoutMs, std::string& file);

}  // namespace tarv::platform
