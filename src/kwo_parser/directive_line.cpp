/*
 * Splits a directive head line into name, attributes and text; name and text are views into the
 * line, so they last only as long as its storage. read_directive_line cuts the name off with
 * read_directive_name, then works through the rest in order: bracketed attributes, one colon,
 * trimming.
 */
#include "directive_line.hpp"

#include "../kwo_core/unicode.hpp"
#include "attrs.hpp"

namespace kwo_parser {

std::string_view read_directive_name(std::string_view line) {
    std::size_t pos = 1;
    while (pos < line.size()) {
        char c = line[pos];
        if (c == ':' || c == '[') break;
        // Space and the ASCII controls from tab through carriage return end the name; any other
        // ASCII byte is taken without decoding.
        if (static_cast<unsigned char>(c) < 0x80) {  // ASCII needs no decoding
            if (c == ' ' || (c >= '\t' && c <= '\r')) break;
            ++pos;
            continue;
        }
        std::size_t len;
        if (kwo_core::is_white_space(kwo_core::decode_utf8(line, pos, len))) break;
        pos += len;
    }
    return line.substr(1, pos - 1);
}

DirectiveLine read_directive_line(std::string_view line) {
    DirectiveLine directive;
    directive.name = read_directive_name(line);
    std::string_view rest = line.substr(1 + directive.name.size());
    if (!rest.empty() && rest[0] == '[') {
        std::size_t close = rest.find(']');
        if (close != std::string_view::npos) {
            directive.attrs = parse_attrs(rest.substr(1, close - 1));
            rest = rest.substr(close + 1);
        }
    }
    if (!rest.empty() && rest[0] == ':') rest = rest.substr(1);
    directive.text = kwo_core::trim(rest);
    return directive;
}

}  // namespace kwo_parser
