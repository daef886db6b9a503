#pragma once
// The whole-library forms of dump, clip and render: every row of one
// listing loaded and made on several threads, each written exactly as the
// single-part command writes it and in list order, a few parts per thread
// in memory at a time.
#include <string>

#include "readers/Library.h"

namespace tarv {

struct AllPartsJob {
    enum class Output { DumpText, DumpJson, Clip, Render };
    Output output = Output::DumpJson;
    std::string fileShown;   // FILE as the user gave it, for messages
    std::string folder;      // Clip and Render: the folder written into (made when missing)
    bool mirror = false;     // Clip
    int width = 318, height = 318;  // Render
    // Threads that load and make the parts, each with its own open library
    // file; 1 loads them one after another on this thread.
    unsigned workers = 1;
    bool fit = false;                // Render: each part fills its picture
};

// Writes every row of list (made by listParts of library): DumpText and
// DumpJson to stdout (JSON: one array, an element per row in list order),
// Clip and Render as one file per row in job.folder named by OutputNames
// (Render also writes index.html, the contact sheet). A row that gives no
// part is told on stderr ("tarvlib: FILE: part "ROW": reason") and the
// rest go on. A progress line is drawn on stderr when it is a terminal.
// Whatever the number of workers, the output is the same, byte for byte:
// stdout, the stderr lines and the file names are written in list order.
// Returns 0 when every row was written, 1 when some gave no part, 3 when
// the folder cannot be made or a file cannot be written (the run stops).
int writeAllParts(const AllPartsJob& job, const ListedLibrary& library, const PartList& list);

}  // namespace tarv
