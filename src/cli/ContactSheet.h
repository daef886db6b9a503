#pragma once
// index.html of render --all: a page that shows every part's picture with
// its name and size, opened from the folder in any browser (no script, the
// pictures by relative links).
#include <cstdio>
#include <string>

namespace tarv {

// text (UTF-8) with & < > " ' as character references.
std::string htmlEscape(const std::string& text);
// A file name as a relative URL: every byte but A-Z a-z 0-9 - . _ ~ as %XX.
std::string urlEscape(const std::string& fileName);

class ContactSheet {
public:
    // Starts the page on out (left open): title is the library as given
    // (its file name heads the page),
    // kindName its kind, rows the number of rows that follow. Texts UTF-8.
    ContactSheet(std::FILE* out, const std::string& title, const std::string& kindName, std::size_t rows);
    // One part: its row as shown, the picture's file name in the folder, its
    // picture size in pixels and its size in millimetres.
    void addPart(const std::string& row, const std::string& fileName, int width, int height, double widthMm,
                 double heightMm);
    // A row that gave no part, with the reason.
    void addFailure(const std::string& row, const std::string& reason);
    // Ends the page; false when a write failed.
    bool finish();

private:
    std::FILE* out_;
    std::size_t failures_ = 0;
};

}  // namespace tarv
