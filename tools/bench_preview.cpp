// Times drawing the preview (drawPreview on the QImage canvas, 318 x 318)
// against loading the same part, for the largest parts of the given
// libraries and for a generated part of 20,000 shapes; then the redraw of
// the largest of those parts zoomed 8 times (as the wheel, a drag or a new
// option redraws it) against one frame of 16 ms and against its fitted
// redraw, plain, with filled pads and pad numbers, mirrored, and on a
// preview the size of a maximised window.
// usage: bench_preview [LIBRARY...]   (default: the shared corpus)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <unistd.h>

#include "base/Paths.h"
#include "config/HostConfig.h"
#include "model/Mirror.h"
#include "platform/QImageCanvas.h"
#include "preview/PreviewRenderer.h"
#include "preview/PreviewView.h"
#include "readers/Library.h"
#include "readers/font/StrokeFont.h"

using namespace tarv;

namespace {

// Median milliseconds of runs calls of f.
double medianMs(int runs, const std::function<void()>& f) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        f();
        t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

std::size_t countShapes(const GroupShape& g) {
    std::size_t n = 0;
    walkShapes(g, [&](const Shape& s, bool leaving) {
        if (!leaving && s.kind != Group) ++n;
    });
    return n;
}

struct Candidate {
    std::string path, entry;
    int kind;
    std::size_t shapes;
};

void report(const std::string& label, int kind, const std::string& path, const std::string& entry) {
    std::unique_ptr<GroupShape> part = loadPart(kind, path, entry);
    if (!part) return;
    const int runs = 21;
    double load = medianMs(runs, [&] { loadPart(kind, path, entry); });
    QImageCanvas canvas(318, 318);
    double draw = medianMs(runs, [&] { drawPreview(canvas, *part); });
    std::printf("  %-48s %7zu shapes  load %9.3f ms  draw %9.3f ms  draw/load %6.2f\n", label.c_str(),
                countShapes(*part), load, draw, draw / load);
}

std::string generatedLibrary(int shapes) {
    std::string path = "/tmp/bench_preview_" + std::to_string(getpid()) + ".lib";
    std::ofstream out(path);
    out << "[Libraries]\nGROUP:BIG\n";
    for (int i = 0; i < shapes; ++i) {
        double x = std::fmod(i * 0.37, 80) - 40, y = std::fmod(i * 0.53, 60) - 30;
        switch (i % 4) {
        case 0: out << "LAND:X=" << x << ",Y=" << y << ",AP=" << (i % 20) << ",LE=1\n"; break;
        case 1:
            out << "LINE:XS=" << x << ",YS=" << y << ",XE=" << x + 1.5 << ",YE=" << y + 0.7
                << ",AP=" << (i % 12) << ",LE=3\n";
            break;
        case 2:
            out << "ARC:X=" << x << ",Y=" << y << ",R=" << 0.5 + (i % 7) * 0.3 << ",ST=" << (i % 90)
                << ",END=" << 180 + (i % 90) << ",AP=" << (i % 8) << ",LE=4\n";
            break;
        default:
            out << "RECT:X=" << x << ",Y=" << y << ",DX=1.2,DY=0.6,ANG=" << (i % 180) << ",LE=2\n";
            break;
        }
    }
    out << "ENDGR:\n";
    return path;
}

// One frame of a 60 Hz display: what a redraw during a wheel or a drag may take.
constexpr double kFrameMs = 16;

// The redraw of part zoomed 8 times around the surface's centre against its
// fitted redraw and one frame, on a w x h surface.
void reportZoom(const std::string& label, const GroupShape& part, int w, int h,
                const PreviewOptions& options) {
    QImageCanvas canvas(w, h);
    Point min, max;
    part.bounds(min, max);
    PreviewTransform view;
    if (!fitPreviewTransform(view, w, h, min, max)) return;
    zoomPreviewAt(view, 8, w / 2, h / 2, min, max);
    const int runs = 21;
    double fitted = medianMs(runs, [&] { drawPreview(canvas, part); });
    double zoomed = medianMs(runs, [&] { drawPreview(canvas, part, &view, options); });
    std::printf("  %-40s %4d x %-4d fitted %8.3f ms  8x %8.3f ms  = %5.3f frame  %5.2fx fitted\n",
                label.c_str(), w, h, fitted, zoomed, zoomed / kFrameMs, zoomed / fitted);
}

}  // namespace

int main(int argc, char** argv) {
    // Pad numbers are text, which needs the GUI application (no display).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    hostConfig().reset();
    setStrokeFontPath(programFolder() + "tarvfont.dat");
    std::vector<std::string> libraries(argv + 1, argv + argc);
    if (libraries.empty()) {
        std::string corpus = TARV_CORPUS_DIR;
        libraries = {corpus + "/eagle/SparkFun-LED.lbr", corpus + "/kicad_pcb/LNA915.kicad_pcb",
                     corpus + "/legacy/ui_shield.brd", corpus + "/legacy/rf.mod"};
        std::error_code ec;
        for (const auto& dir : std::filesystem::directory_iterator(corpus + "/kicad_mod", ec))
            for (const auto& f : std::filesystem::directory_iterator(dir.path(), ec))
                if (f.path().extension() == ".kicad_mod") libraries.push_back(f.path().string());
    }
    std::vector<Candidate> all;
    for (const std::string& lib : libraries) {
        PartList list;
        ListedLibrary listed = listParts(lib, programFolder(), list);
        int kind = listed.kind;
        std::string path = listed.path;
        for (const std::string& e : list.toStrings()) {
            std::unique_ptr<GroupShape> part = loadPart(kind, path, e);
            if (part) all.push_back({path, e, kind, countShapes(*part)});
        }
    }
    // Every part once: the slowest drawing and how many draw slower than they load.
    {
        double slowest = 0;
        std::string slowestName;
        int drawAboveLoad = 0;
        for (const Candidate& c : all) {
            std::unique_ptr<GroupShape> part = loadPart(c.kind, c.path, c.entry);
            double load = medianMs(5, [&] { loadPart(c.kind, c.path, c.entry); });
            QImageCanvas canvas(318, 318);
            double draw = medianMs(5, [&] { drawPreview(canvas, *part); });
            if (draw > slowest) {
                slowest = draw;
                slowestName = fileNameOf(c.path) + " " + c.entry;
            }
            if (draw >= load) ++drawAboveLoad;
        }
        std::printf("all %zu parts: slowest draw %.3f ms (%s); %d of them draw slower than they load\n",
                    all.size(), slowest, slowestName.c_str(), drawAboveLoad);
    }
    std::sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) { return a.shapes > b.shapes; });
    std::printf("preview draw against part load (medians of 21 runs, 318 x 318)\n");
    for (std::size_t i = 0; i < all.size() && i < 5; ++i)
        report(fileNameOf(all[i].path) + " " + all[i].entry, all[i].kind, all[i].path, all[i].entry);
    if (!all.empty()) {
        const Candidate& c = all[0];
        std::unique_ptr<GroupShape> part = loadPart(c.kind, c.path, c.entry);
        std::printf("zoomed redraw of the largest part, %s (%zu shapes), medians of 21 runs\n",
                    (fileNameOf(c.path) + " " + c.entry).c_str(), c.shapes);
        PreviewOptions both;
        both.filledPads = both.padNumbers = true;
        reportZoom("outlines", *part, 318, 318, PreviewOptions());
        reportZoom("filled pads and pad numbers", *part, 318, 318, both);
        std::unique_ptr<GroupShape> mirrored = mirroredPart(*part);
        reportZoom("mirrored, filled pads and pad numbers", *mirrored, 318, 318, both);
        reportZoom("outlines, maximised window", *part, 1600, 1000, PreviewOptions());
        reportZoom("filled pads and numbers, maximised", *part, 1600, 1000, both);
        const double copy = medianMs(21, [&] { mirroredPart(*part); });
        std::printf("  %-40s %8.3f ms  = %5.3f frame\n", "mirrored copy (ticking the mirror box)", copy,
                    copy / kFrameMs);
    }
    std::string big = generatedLibrary(20000);
    PartList bigList;
    ListedLibrary bigListed = listParts(big, programFolder(), bigList);
    if (!bigList.empty()) report("generated part", bigListed.kind, bigListed.path, std::string(bigList[0]));
    std::remove(big.c_str());
    return 0;
}
