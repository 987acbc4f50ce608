#include "units.hpp"

#include <algorithm>

#include "kwo_core/unicode.hpp"

namespace kwo_audit {

namespace {

constexpr std::size_t kUnitBytes = 16 * 1024;

// Cuts [begin, end) into pieces of at most kUnitBytes, at code point boundaries.
void push_chunked(std::vector<Unit>& out, std::string_view s, std::size_t begin, std::size_t end,
                  Decoding decoding, bool setup) {
    while (end - begin > kUnitBytes) {
        std::size_t cut = begin + kUnitBytes;
        while (cut > begin + 1 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
        out.push_back({begin, cut, decoding, setup});
        begin = cut;
    }
    if (end > begin) out.push_back({begin, end, decoding, setup});
}

std::string lower_ascii(std::string_view text) {
    std::string out(text.substr(0, 200));
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

bool names_setup(std::string_view heading) {
    const std::string h = lower_ascii(heading);
    for (std::string_view word : {"setup", "set up", "set-up", "install", "prerequisite", "requirement",
                                  "dependenc", "getting started", "quick start", "quickstart", "bootstrap",
                                  "environment", "before you begin", "system packages"})
        if (h.find(word) != std::string::npos) return true;
    return false;
}

// The text of a heading line, or nothing when the line is no heading.
bool heading_text(std::string_view line, InputFormat format, std::string_view& text) {
    std::string_view t = kwo_core::trim_start(line);
    if (t.starts_with('#')) {
        std::size_t n = t.find_first_not_of('#');
        if (n != std::string_view::npos && n <= 6 && t[n] == ' ') return text = t.substr(n), true;
    }
    if (format == InputFormat::Kwo && t.starts_with('@')) {
        for (std::string_view d : {"@section", "@step", "@precondition", "@skill", "@scenario"})
            if (t.starts_with(d)) {
                auto colon = t.find(':');
                return text = colon == std::string_view::npos ? t : t.substr(colon + 1), true;
            }
    }
    if (t.size() > 3 && t[0] == '<' && (t[1] == 'h' || t[1] == 'H') && t[2] >= '1' && t[2] <= '6')
        return text = t, true;
    return false;
}

bool is_fence(std::string_view line) {
    std::string_view t = kwo_core::trim_start(line);
    return t.starts_with("```") || t.starts_with("~~~");
}

// Units run from one heading to the next (a heading starts its unit and sets whether
// it is a setup section), at most kUnitBytes, cut at line ends. Blank lines stay inside:
// the matchers treat them as sentence ends.
void split_text(std::string_view s, InputFormat format, std::vector<Unit>& out) {
    const Decoding decoding = format == InputFormat::Html ? Decoding::Html : Decoding::Text;
    bool setup = false;
    std::size_t open = 0;  // start of the unit being gathered
    bool in_fence = false;
    for (std::size_t pos = 0; pos < s.size();) {
        std::size_t nl = s.find('\n', pos);
        const std::size_t line_end = nl == std::string_view::npos ? s.size() : nl;
        const std::size_t next = nl == std::string_view::npos ? s.size() : nl + 1;
        std::string_view line = s.substr(pos, line_end - pos);
        std::string_view heading;
        if (is_fence(line)) in_fence = !in_fence;
        if (!in_fence && heading_text(line, format, heading)) {
            if (pos > open) push_chunked(out, s, open, pos, decoding, setup);
            open = pos;
            setup = names_setup(heading);
        } else if (line_end - open > kUnitBytes && pos > open) {
            push_chunked(out, s, open, pos, decoding, setup);
            open = pos;
        }
        pos = next;
    }
    if (s.size() > open) push_chunked(out, s, open, s.size(), decoding, setup);
}

// The string literals of JSON text; escapes stay for the folding step to read.
void split_json(std::string_view s, std::vector<Unit>& out) {
    for (std::size_t pos = 0; pos < s.size(); ++pos) {
        if (s[pos] != '"') continue;
        const std::size_t begin = pos + 1;
        std::size_t i = begin, chunk = begin;
        while (i < s.size() && s[i] != '"') {
            if (s[i] == '\\') {
                i += (i + 1 < s.size() && s[i + 1] == 'u') ? 6 : 2;
            } else {
                ++i;
            }
            if (i - chunk >= kUnitBytes && i < s.size()) {
                out.push_back({chunk, i, Decoding::JsonString, false});
                chunk = i;
            }
        }
        i = std::min(i, s.size());
        if (i > chunk) out.push_back({chunk, i, Decoding::JsonString, false});
        pos = i;
    }
}

}  // namespace

std::vector<Unit> split_units(std::string_view source, InputFormat format) {
    std::vector<Unit> out;
    if (format == InputFormat::Json) split_json(source, out);
    else split_text(source, format, out);
    return out;
}

}  // namespace kwo_audit
