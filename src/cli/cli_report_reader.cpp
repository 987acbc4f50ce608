/*
 * Parses the flat JSON arrays of the library's lint and scan reports back into findings.
 * ReportCursor walks the text by position, skipping spaces and newlines before each token.
 * read_object gathers one object's members into a map, and read_report_findings turns each map
 * into a finding, stopping at the first object it cannot read.
 */
#include "cli_report_reader.hpp"

#include <map>
#include <optional>
#include <string>

#include "kwo_core/unicode.hpp"

namespace kwo_cli {

namespace {

// A cursor over the report text; the text comes from our own writer, so a
// surprise simply ends the reading.
struct ReportCursor {
    std::string_view text;
    std::size_t pos = 0;

    void skip_space() {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\n')) ++pos;
    }
    bool take(char c) {
        skip_space();
        if (pos < text.size() && text[pos] == c) return ++pos, true;
        return false;
    }
    bool take_word(std::string_view word) {
        skip_space();
        if (text.substr(pos, word.size()) != word) return false;
        pos += word.size();
        return true;
    }
    unsigned hex4() {
        unsigned v = 0;
        for (int k = 0; k < 4 && pos < text.size(); ++k, ++pos) {
            char c = text[pos];
            // c | 0x20 lowers A to F so both cases decode; for example, "00e9" gives 0xE9.
            v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        return v;
    }
    void escape(std::string& out) {
        char c = text[pos++];
        switch (c) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': kwo_core::append_utf8(out, static_cast<char32_t>(hex4())); break;
            default: out += c;
        }
    }
    std::optional<std::string> string() {
        if (!take('"')) return std::nullopt;
        std::string out;
        while (pos < text.size() && text[pos] != '"') {
            if (text[pos] == '\\' && pos + 1 < text.size()) {
                ++pos;
                escape(out);
            } else {
                out += text[pos++];
            }
        }
        ++pos;
        return out;
    }
    // A member value: a string, or true/false/null spelled as a word.
    std::optional<std::string> value() {
        if (auto s = string()) return s;
        if (take_word("true")) return "true";
        if (take_word("false")) return "false";
        // The word null is consumed so the following comma or brace can still be taken, but, like
        // any unknown value, it yields no string.
        take_word("null");
        return std::nullopt;
    }
};

using Members = std::map<std::string, std::optional<std::string>>;

bool read_object(ReportCursor& in, Members& members) {
    if (!in.take('{')) return false;
    if (in.take('}')) return true;
    do {
        auto key = in.string();
        if (!key || !in.take(':')) return false;
        // A repeated key keeps its last value.
        members[*key] = in.value();
    } while (in.take(','));
    return in.take('}');
}

std::string member(const Members& m, const char* key) {
    auto it = m.find(key);
    // A missing member and a null one both read as an empty string.
    return it == m.end() || !it->second ? std::string() : *it->second;
}

}  // namespace

std::vector<Finding> read_report_findings(std::string_view json, bool lint) {
    std::vector<Finding> findings;
    ReportCursor in{json};
    // Text that does not open an array, or an empty array, gives no findings.
    if (!in.take('[') || in.take(']')) return findings;
    do {
        Members m;
        // An object that cannot be read ends the reading, and the findings read so far are kept.
        if (!read_object(in, m)) break;
        // A continue in a do-while still runs the comma test, so the next object is read.
        if (lint && member(m, "passed") == "true") continue;
        Finding f;
        f.rule = member(m, lint ? "check" : "rule");
        f.severity = member(m, "severity");
        f.message = member(m, "message");
        // A block_id given as null stays empty here, whereas member would give an empty string.
        if (auto it = m.find("block_id"); it != m.end()) f.block_id = it->second;
        findings.push_back(std::move(f));
    } while (in.take(','));
    return findings;
}

}  // namespace kwo_cli
