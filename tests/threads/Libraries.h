#pragma once
// The sample and corpus libraries the threaded tests run over.
#include <string>
#include <vector>

namespace tarvtest {

inline std::vector<std::string> sampleAndCorpusLibraries() {
    const std::string bin = std::string(TARV_BIN_DIR) + "/";
    const std::string corpus = std::string(TARV_CORPUS_DIR) + "/";
    return {bin + "sample.lib", bin + "sample.lbr", bin + "sample.mod", bin + "sample.kicad_mod",
            corpus + "kicad_mod/Resistors_ThroughHole.pretty", corpus + "kicad_mod/Diode_SMD.pretty",
            corpus + "zip/Resistors_ThroughHole.pretty.zip", corpus + "kicad_pcb/LNA915.kicad_pcb",
            corpus + "eagle/SparkFun-LED.lbr", corpus + "legacy/rf.mod", corpus + "legacy/ui_shield.brd",
            corpus + "kicad6plus/SW_Gateron_LowProfile_THT.kicad_mod",
            corpus + "kicad6plus/SW_Kailh_Choc_V1V2_HotSwap_Hybrid.kicad_mod",
            corpus + "pictures/irkit_logo.bmp", corpus + "pictures/adafruit_jpg_test.jpg",
            corpus + "pictures/image-gif_interlaced.gif"};
}

// A test name of a path: its file name with every other byte as '_'.
inline std::string testNameOf(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

}  // namespace tarvtest
