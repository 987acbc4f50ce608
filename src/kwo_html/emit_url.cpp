#include "emit_url.hpp"

#include <string>

namespace kwo_html {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The address as a browser reads it: C0 controls and spaces around it dropped, and ASCII
// tabs and line breaks dropped anywhere, so that "java\tscript:" is "javascript:".
class AddressReader {
public:
    explicit AddressReader(std::string_view url) : url_(url) {
        while (begin_ < url_.size() && static_cast<unsigned char>(url_[begin_]) <= 0x20) ++begin_;
        end_ = url_.size();
        while (end_ > begin_ && static_cast<unsigned char>(url_[end_ - 1]) <= 0x20) --end_;
        pos_ = begin_;
    }
    // The next character, or '\0' at the end.
    char next() {
        while (pos_ < end_ && (url_[pos_] == '\t' || url_[pos_] == '\n' || url_[pos_] == '\r')) ++pos_;
        return pos_ < end_ ? url_[pos_++] : '\0';
    }

private:
    std::string_view url_;
    std::size_t begin_ = 0, end_ = 0, pos_ = 0;
};

// The lower-cased scheme, or nothing for a relative address (no "scheme:" in front).
bool read_scheme(AddressReader& reader, std::string& scheme) {
    char c = reader.next();
    if (!is_alpha(c)) return false;
    for (; c != ':'; c = reader.next()) {
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return false;
        scheme.push_back(ascii_lower(c));
    }
    return true;
}

// A data address is kept for the raster image types alone, compared as the whole media
// type (up to ";" or ","), so that "image/png+xml" or "image/pngx" do not pass.
bool is_raster_image_data(AddressReader& reader) {
    std::string type;
    for (char c = reader.next(); c != '\0' && c != ';' && c != ','; c = reader.next()) {
        type.push_back(ascii_lower(c));
        if (type.size() > 10) return false;  // longer than any allowed type
    }
    return type == "image/png" || type == "image/gif" || type == "image/jpeg" || type == "image/webp";
}

bool is_allowed(std::string_view url) {
    AddressReader reader(url);
    std::string scheme;
    if (!read_scheme(reader, scheme)) return true;
    if (scheme == "http" || scheme == "https" || scheme == "mailto") return true;
    return scheme == "data" && is_raster_image_data(reader);
}

}  // namespace

std::string_view safe_url(std::string_view url) {
    // Most addresses open with a plain web scheme: nothing to drop or fold before it.
    if (url.starts_with("https:") || url.starts_with("http:")) return url;
    return is_allowed(url) ? url : std::string_view{};
}

}  // namespace kwo_html
