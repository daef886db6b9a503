#pragma once
// Reading one page of the repository service's list of repositories: a
// JSON array of objects, each describing a repository whose own "name" is
// its name. The JSON is read by a real parser, so blanks, line breaks, key
// order, escapes and nested objects (which carry names of their own, such
// as "license": {"name": ...}) are taken as JSON defines them.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarv {

// A page of 100 entries is full: the service may hold more.
constexpr std::size_t kRepositoriesPerPage = 100;

struct RepositoryPage {
    // The names of the entries that are libraries, in page order: a name
    // longer than 8 characters that is a safe library name (and so ends in
    // ".pretty"). Other names are passed over.
    std::vector<std::string> names;
    // How many elements the array holds, libraries or not.
    std::size_t entries = 0;
};

// Reads body, the whole response body. True when it is one JSON array
// (and nothing else); false for anything else, and then page is empty:
// broken or cut-off JSON never gives part of a list. An element that is
// not an object, or an object without a string "name", counts as an entry
// and gives no name; when an object holds "name" twice, the last counts.
bool readRepositoryPage(std::string_view body, RepositoryPage& page);

// True when name may be offered as an online library.
bool isListedLibraryName(std::string_view name);

}  // namespace tarv
