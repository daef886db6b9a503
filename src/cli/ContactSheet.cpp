/*
 * Writes the index page of a folder of part pictures to a stream the caller owns. The constructor
 * writes the fixed head, the title and the opening of the grid; each addPart or addFailure then
 * appends one figure in call order; finish closes the grid, adds a count of failures and ends the
 * page. Calls must come in that order, with finish last and once. Nothing is buffered here: every
 * text goes straight to out_, and write errors are only checked in finish.
 */
#include "cli/ContactSheet.h"

#include "base/Paths.h"

namespace tarv {

namespace {

// The head up to the end of the style block; the constructor adds the title and closes head. The
// grid fills the width with columns at least 190px wide.
const char* const kPageStart =
    "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<style>\n"
    "body { font-family: sans-serif; margin: 16px; background: #f2f2f2; color: #222; }\n"
    "h1 { font-size: 20px; margin: 0 0 4px; word-break: break-all; }\n"
    "p.about { margin: 0 0 16px; color: #555; }\n"
    "main { display: grid; grid-template-columns: repeat(auto-fill, minmax(190px, 1fr)); gap: 12px; }\n"
    "figure { margin: 0; padding: 8px; background: #fff; border: 1px solid #ccc; }\n"
    "figure img { display: block; width: 100%; height: auto; }\n"
    "figcaption { margin-top: 6px; font-size: 13px; word-break: break-all; }\n"
    ".size { color: #555; }\n"
    ".failed { color: #a00; }\n"
    "</style>\n";

}  // namespace

// Works byte by byte: UTF-8 continuation bytes never equal these five ASCII characters, so
// multi-byte characters pass through whole. Example: "R<1>" gives "R&lt;1&gt;".
std::string htmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Each byte is read unsigned, so a byte of 0x80 or more splits into two hex digits. Example: "R
// 1.png" gives "./R%201.png", and the byte 0xC3 gives "%C3".
std::string urlEscape(const std::string& fileName) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : fileName) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    // A name with a colon before any slash would read as a scheme; ours
    // never has one, and "./" keeps every link relative all the same.
    return "./" + out;
}

ContactSheet::ContactSheet(std::FILE* out, const std::string& title, const std::string& kindName,
                           std::size_t rows)
    : out_(out) {
    std::fputs(kPageStart, out_);
    const std::string name = htmlEscape(fileNameOf(title));
    // The page heading shows only the file name; the full title follows in the about line.
    std::fprintf(out_, "<title>%s</title>\n</head>\n<body>\n<h1>%s</h1>\n", name.c_str(), name.c_str());
    // Example: rows 1 gives "1 part", rows 3 gives "3 parts".
    std::fprintf(out_, "<p class=\"about\">%s: %s, %zu %s</p>\n<main>\n", htmlEscape(title).c_str(),
                 htmlEscape(kindName).c_str(), rows, rows == 1 ? "part" : "parts");
}

void ContactSheet::addPart(const std::string& row, const std::string& fileName, int width, int height,
                           double widthMm, double heightMm) {
    const std::string name = htmlEscape(row);
    // URL escaping comes first so the HTML escape applies to the finished link text that goes into
    // the attribute.
    const std::string link = htmlEscape(urlEscape(fileName));
    // The picture links to itself, so a click opens it at full size; the width and height
    // attributes let the browser reserve space before a lazy picture loads.
    std::fprintf(out_,
                 "<figure><a href=\"%s\"><img src=\"%s\" width=\"%d\" height=\"%d\" alt=\"%s\" "
                 "loading=\"lazy\"></a>\n<figcaption>%s<br><span class=\"size\">%.2f &times; %.2f mm"
                 "</span></figcaption></figure>\n",
                 link.c_str(), link.c_str(), width, height, name.c_str(), name.c_str(), widthMm, heightMm);
}

void ContactSheet::addFailure(const std::string& row, const std::string& reason) {
    ++failures_;
    std::fprintf(out_, "<figure><figcaption>%s<br><span class=\"failed\">%s</span></figcaption></figure>\n",
                 htmlEscape(row).c_str(), htmlEscape(reason).c_str());
}

bool ContactSheet::finish() {
    std::fputs("</main>\n", out_);
    if (failures_)
        std::fprintf(out_, "<p class=\"failed\">%zu %s gave no picture.</p>\n", failures_,
                     failures_ == 1 ? "part" : "parts");
    std::fputs("</body>\n</html>\n", out_);
    // The stream's error flag stays set after a failed write, so one check here covers every
    // earlier write; out_ is not closed.
    return std::ferror(out_) == 0;
}

}  // namespace tarv
