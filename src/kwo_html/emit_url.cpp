#include "emit_url.hpp"

#include <string>

#include "../kwo_core/unicode.hpp"

namespace kwo_html {

namespace {

// Long enough for the longest prefix compared below ("data:image/jpeg").
constexpr std::size_t kHeadLength = 15;

std::string_view trim_controls(std::string_view text) {
    std::size_t start = 0, end = text.size();
    while (start < end && static_cast<unsigned char>(text[start]) <= 0x20) ++start;
    while (end > start && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    return text.substr(start, end - start);
}

// The first bytes of the address as a browser reads its scheme, lower-cased.
// Browsers drop ASCII tabs and line breaks anywhere in an address and C0 controls
// around it, so "java\tscript:" runs as "javascript:"; they are dropped here too.
std::string address_head(std::string_view url) {
    std::string head;
    for (char c : trim_controls(kwo_core::trim(url))) {
        if (c == '\t' || c == '\n' || c == '\r') continue;
        head.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c);
        if (head.size() == kHeadLength) break;
    }
    return head;
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool is_unsafe_head(std::string_view head) {
    for (std::string_view scheme : {"javascript:", "vbscript:", "file:"})
        if (starts_with(head, scheme)) return true;
    if (!starts_with(head, "data:")) return false;
    // Only raster images may be inlined; "data:image/svg+xml" and "data:text/html" carry
    // script.
    for (std::string_view allowed :
         {"data:image/png", "data:image/gif", "data:image/jpeg", "data:image/webp"})
        if (starts_with(head, allowed)) return false;
    return true;
}

}  // namespace

std::string_view safe_url(std::string_view url) {
    return is_unsafe_head(address_head(url)) ? std::string_view{} : url;
}

}  // namespace kwo_html
