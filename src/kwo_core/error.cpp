/*
 * Writes text as a quoted, escaped string, and writes the errors of a parse as one line in that
 * style, with each message quoted this way and each span given by its start and end offsets.
 */
#include "error.hpp"

#include "unicode.hpp"

namespace kwo_core {

void append_debug_quoted(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t len;
        char32_t cp = decode_utf8(text, pos, len);
        switch (cp) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '\t': out.append("\\t"); break;
            case '\r': out.append("\\r"); break;
            case '\n': out.append("\\n"); break;
            case 0: out.append("\\0"); break;
            default:
                // Apostrophes and printable non-combining characters are copied as their original
                // UTF-8 bytes; anything else falls through to a hex escape.
                if (cp == '\'' || (is_printable(cp) && !is_grapheme_extend(cp))) {
                    out.append(text.substr(pos, len));
                } else {
                    out.append("\\u{");
                    char digits[8];
                    int n = 0;
                    do { digits[n++] = kHex[cp & 15]; cp >>= 4; } while (cp);
                    while (n) out.push_back(digits[--n]);
                    out.push_back('}');
                }
        }
        pos += len;
    }
    out.push_back('"');
}

std::string error_list_text(const std::vector<ParseError>& errors) {
    std::string out = "[";
    for (std::size_t i = 0; i < errors.size(); ++i) {
        // A comma and a space go only between entries; an empty list gives "[]".
        if (i) out.append(", ");
        out.append("ParseError { message: ");
        append_debug_quoted(out, errors[i].message);
        out.append(", span: Span { start: ");
        out.append(std::to_string(errors[i].span.start));
        out.append(", end: ");
        out.append(std::to_string(errors[i].span.end));
        out.append(" } }");
    }
    out.push_back(']');
    return out;
}

}  // namespace kwo_core
