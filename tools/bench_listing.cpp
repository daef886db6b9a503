// Times the viewer's listing path and its part filter, for scripts/bench:
// the Qt main window over the controller (offscreen), a library typed into
// the library field and listed as the viewer lists it (off the interface
// thread, into the list model, the list drawn), then the filter box typed
// into and emptied again, one keystroke at a time (filter and list drawn).
// usage: bench_listing LIBRARY [RUNS]   (BENCH_VERBOSE=1: every keystroke's time on stderr)
// Prints one line: the median listing time in ms, the resident memory the
// first listing added in KiB (peak during the listing above the memory
// before it), the median and the longest keystroke in ms, and the row count.
#include <QApplication>
#include <QListView>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/Controller.h"
#include "app/MainDialog.h"
#include "config/ProfileFile.h"

using namespace tarv;

namespace {

// Services and questions that do nothing: nothing is copied or asked.
class QuietServices : public Services {
public:
    int putClipboard(const std::vector<uint8_t>&) override { return 0; }
    bool handOffToHost() override { return false; }
    bool isKeyDown(int) override { return false; }
    bool readsKeyboard() override { return false; }
    void runAfter(int, std::function<void()>) override {}
    bool acquireSingleInstance() override { return true; }
    void activateRunningInstance() override {}
    bool handOverToRunningInstance(const std::string&) override { return false; }
    void listenForHandOver(std::function<void(const std::string&)>) override {}
};

class QuietQuestions : public Questions {
public:
    void message(const std::string&) override {}
    bool askYesNo(const std::string&) override { return false; }
    std::optional<std::string> openFile(const std::vector<texts::FileFilter>&, const std::string&,
                                        const std::string&) override {
        return std::nullopt;
    }
    int chooseFromMenu(const std::vector<MenuItem>&) override { return 0; }
};

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0) return std::atol(line.c_str() + prefix.size());
    return 0;
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_listing LIBRARY [RUNS]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string library = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    QTemporaryDir dir;
    const std::string host = dir.path().toStdString() + "/";
    std::ofstream(host + "tarv.ini") << "[LibraryFiles]\n";
    std::ofstream(host + "tarvfont.dat") << "font";
    writeProfileString(host + "viewer.ini", "Config", "TarvIni", host + "tarv.ini");
    QuietServices services;
    QuietQuestions questions;
    Controller controller(services, questions, host, host + "viewer.ini");
    if (!controller.startUp()) return 1;
    MainDialog dialog(controller);
    controller.attachView(dialog);
    QApplication::processEvents();
    auto* list = dialog.findChild<QListView*>("partList");

    std::vector<double> listing;
    long addedKb = 0;
    for (int i = 0; i < runs; ++i) {
        // Each run starts from an empty list, as a first listing does.
        controller.libraryTextEntered(host + "none.lib");
        QApplication::processEvents();
        const long before = statusKb("VmRSS");
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        const auto start = std::chrono::steady_clock::now();
        controller.libraryTextEntered(library);
        list->viewport()->repaint();
        listing.push_back(msSince(start));
        if (i == 0) addedKb = statusKb("VmHWM") - before;
    }
    const int rows = list->model()->rowCount();

    // Typing a name of the library's kind and taking it back, then a text
    // found in every name, then one found in none.
    std::vector<std::string> texts;
    const std::string typed = "PART1999";
    for (std::size_t n = 1; n <= typed.size(); ++n) texts.push_back(typed.substr(0, n));
    for (std::size_t n = typed.size(); n-- > 0;) texts.push_back(typed.substr(0, n));
    for (const char* t : {"p", "pa", "par", "", "generated part 123", "", "zz", ""}) texts.push_back(t);
    std::vector<double> keys;
    for (const std::string& text : texts) {
        const auto start = std::chrono::steady_clock::now();
        controller.filterChanged(text);
        list->viewport()->repaint();
        keys.push_back(msSince(start));
        if (std::getenv("BENCH_VERBOSE")) std::fprintf(stderr, "%-20s %8.2f ms\n", text.c_str(), keys.back());  // which key costs what
    }
    std::printf("%.1f %ld %.2f %.2f %d\n", median(listing), addedKb, median(keys),
                *std::max_element(keys.begin(), keys.end()), rows);
    return 0;
}
