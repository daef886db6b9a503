#include "online/RepositoryList.h"

#include <nlohmann/json.hpp>

#include "online/LibraryCache.h"
#include "online/LibraryName.h"

namespace tarv {

namespace {

using Json = nlohmann::json;

// Events of the JSON parser, turned into the names of the array's objects.
// Every event answers whether to go on; a top level that is not an array
// stops the parse at once.
class PageReader : public nlohmann::json_sax<Json> {
public:
    explicit PageReader(RepositoryPage& page) : page_(page) {}

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool string(string_t& text) override {
        if (depth_ == 2 && inEntry_ && nameNext_) {
            name_ = text;
            hasName_ = true;
        }
        return value();
    }
    bool start_object(std::size_t) override {
        if (depth_ == 0) return false;
        if (depth_ == 1) {
            ++page_.entries;
            inEntry_ = true;
            hasName_ = false;
        }
        nameNext_ = false;
        ++depth_;
        return true;
    }
    bool key(string_t& k) override {
        nameNext_ = depth_ == 2 && k == "name";
        return true;
    }
    bool end_object() override {
        if (--depth_ == 1) {
            if (inEntry_ && hasName_ && isListedLibraryName(name_) && page_.names.size() < kMaxListNames)
                page_.names.push_back(name_);
            inEntry_ = false;
        }
        return true;
    }
    bool start_array(std::size_t) override {
        if (depth_ == 1) ++page_.entries;
        nameNext_ = false;
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    // A value that is neither an object nor an array.
    bool value() {
        if (depth_ == 0) return false;  // the top level is no array
        if (depth_ == 1) ++page_.entries;
        nameNext_ = false;
        return true;
    }

    RepositoryPage& page_;
    int depth_ = 0;
    bool inEntry_ = false;   // inside an object that is an element of the array
    bool nameNext_ = false;  // the entry's next value is its "name"
    bool hasName_ = false;
    std::string name_;
};

}  // namespace

bool isListedLibraryName(std::string_view name) {
    // Eight characters in all ("A.pretty") are too few.
    return name.size() > 8 && isSafeLibraryName(name);
}

bool readRepositoryPage(std::string_view body, RepositoryPage& page) {
    page = RepositoryPage();
    PageReader reader(page);
    // Strict: nothing but blanks may follow the array.
    bool ok = Json::sax_parse(body.data(), body.data() + body.size(), &reader,
                              nlohmann::detail::input_format_t::json, true);
    if (!ok) page = RepositoryPage();
    return ok;
}

}  // namespace tarv
