// The readers keep no state between threads: the rows of every sample and
// corpus library loaded on 2 and 8 threads, each with its own open file,
// give exactly what one thread gives.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

#include "Libraries.h"
#include "base/InOrderWork.h"
#include "cli/ShapeDump.h"
#include "config/HostConfig.h"
#include "model/ClipboardWriter.h"
#include "readers/Library.h"
#include "readers/font/StrokeFont.h"

using namespace tarv;

namespace {

// One row's outcome. When the row loads as no part, only problem is set. Otherwise it holds the
// two clipboard blocks and the JSON dump, so rows can be compared field by field.
struct Loaded {
    std::string problem;  // why the row gave no part
    std::vector<uint8_t> plain, mirrored;
    std::string json;
};

// Every row of the list, loaded on workers threads, in list order.
std::vector<Loaded> loadAll(const ListedLibrary& library, const PartList& list, unsigned workers) {
    // One LineReader per worker, picked by the worker number runInOrder passes in, so no two
    // threads read through the same open file while parts load.
    std::vector<std::unique_ptr<LineReader>> files;
    for (unsigned w = 0; w < workers; ++w) files.push_back(std::make_unique<LineReader>());
    std::vector<Loaded> rows;
    // The first lambda loads row i on some worker and returns its result. The second appends each
    // result it is handed to rows, so rows follows the order in which runInOrder hands results
    // over.
    runInOrder<Loaded>(
        list.size(), workers,
        [&](std::size_t i, unsigned worker) {
            Loaded out;
            ReadDiagnostics diag;
            // diag belongs to this row alone. describeReadProblem turns a failure into text, so a
            // row that loads as no part is still compared across thread counts.
            std::unique_ptr<GroupShape> part = loadListedPart(library, list, i, &diag, *files[worker]);
            if (!part) {
                out.problem = describeReadProblem(diag);
                return out;
            }
            // Both the plain and the mirrored block are kept, so both variants of clipboardBlock
            // are checked between runs.
            out.plain = clipboardBlock(*part, false);
            out.mirrored = clipboardBlock(*part, true);
            out.json = dumpJson(*part);
            return out;
        },
        [&](std::size_t, Loaded& out) {
            rows.push_back(std::move(out));
            return true;
        });
    return rows;
}

class ParallelLoad : public ::testing::TestWithParam<std::string> {};

TEST_P(ParallelLoad, TwoAndEightThreadsGiveWhatOneGives) {
    const std::string file = GetParam();
    // A library file that cannot be read skips the test instead of failing it.
    if (access(file.c_str(), R_OK) != 0) GTEST_SKIP() << "no " << file;
    const std::string bin = std::string(TARV_BIN_DIR) + "/";
    // Host settings and the stroke font are set once, from the build's binary folder, before any
    // loading. The 1-, 2- and 8-thread runs then all read with the same settings.
    hostConfig().reset();
    loadHostConfig(bin + "tarv.ini");
    setStrokeFontPath(bin + "tarvfont.dat");
    PartList list;
    const ListedLibrary library = listParts(file, "", list);
    // With no library or an empty list, the comparison below would pass with nothing compared.
    ASSERT_NE(library.kind, NoLibrary);
    ASSERT_FALSE(list.empty());

    // The single-thread run is the reference that each multi-thread run is matched against, row by
    // row.
    const std::vector<Loaded> one = loadAll(library, list, 1);
    ASSERT_EQ(one.size(), list.size());
    for (unsigned workers : {2u, 8u}) {
        const std::vector<Loaded> many = loadAll(library, list, workers);
        ASSERT_EQ(many.size(), one.size());
        for (std::size_t i = 0; i < one.size(); ++i) {
            // Names the thread count and the row's text, so a mismatch points at the part that
            // differed.
            SCOPED_TRACE(std::to_string(workers) + " threads, row " + std::string(list[i]));
            EXPECT_EQ(many[i].problem, one[i].problem);
            EXPECT_EQ(many[i].plain, one[i].plain);
            EXPECT_EQ(many[i].mirrored, one[i].mirrored);
            EXPECT_EQ(many[i].json, one[i].json);
        }
    }
}

// One test instance per path from sampleAndCorpusLibraries, named by testNameOf.
INSTANTIATE_TEST_SUITE_P(Libraries, ParallelLoad, ::testing::ValuesIn(tarvtest::sampleAndCorpusLibraries()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return tarvtest::testNameOf(info.param);
                         });

}  // namespace
