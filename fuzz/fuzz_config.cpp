// The host configuration tarv.ini and the viewer's settings file: the same
// bytes are read as both, looked up, and a key is written back.
#include <cstdint>
#include <string>

#include "FuzzUtil.h"
#include "config/HostConfig.h"
#include "config/ProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string path = tarv::fuzz::scratchPath(".ini");
    if (!tarv::fuzz::writeScratch(path, data, size)) return 0;

    tarv::loadHostConfig(path);
    const tarv::HostConfig& cfg = tarv::hostConfig();
    volatile int sink = tarv::nearestLineDef(0.2) + tarv::padFillLineDef(1.0, 0.5);
    for (int i = 0; i < 256; ++i) sink = sink + cfg.swapLayer[i] + cfg.layerColor[i];
    for (const std::string& f : cfg.libraryFiles) sink = sink + static_cast<int>(f.size());
    (void)sink;
    tarv::hostConfig().reset();

    std::string ini = tarv::readProfileString(path, "Config", "TarvIni", "", 259);
    std::string key = tarv::readProfileString(path, "Config", "TopViewKey", "0", 16);
    tarv::writeProfileString(path, "Config", "TopViewKey", key.empty() ? "3" : key);
    if (tarv::readProfileString(path, "Config", "TarvIni", "", 259) != ini) {
        // Writing one key keeps every other (unless the file was too large to
        // rewrite, when nothing is written at all).
        __builtin_trap();
    }
    std::remove((path + ".tmp").c_str());
    return 0;
}
