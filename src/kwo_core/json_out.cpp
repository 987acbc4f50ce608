#include "json_out.hpp"

#include "decimal.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace kwo_core {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Per byte: 0 when it is copied as it is, the letter of its short escape, or 'u' for
// \u00XX (the other bytes below 0x20).
constexpr std::array<char, 256> kEscape = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = 'u';
    table['"'] = '"';
    table['\\'] = '\\';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    return table;
}();

// A line feed and enough spaces for the common depths, copied in one piece.
constexpr std::size_t kIndentChunk = 256;
constexpr std::array<char, 1 + kIndentChunk> kNewlineSpaces = [] {
    std::array<char, 1 + kIndentChunk> text{};
    text[0] = '\n';
    for (std::size_t i = 1; i < text.size(); ++i) text[i] = ' ';
    return text;
}();

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    out.push_back('"');
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char e = kEscape[bytes[i]];
        if (!e) continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        if (e != 'u') {
            char pair[2] = {'\\', e};
            out.append(pair, 2);
        } else {
            char code[6] = {'\\', 'u', '0', '0', kHex[bytes[i] >> 4], kHex[bytes[i] & 15]};
            out.append(code, 6);
        }
    }
    out.append(text.data() + run, text.size() - run);
    out.push_back('"');
}

void append_json_double(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    ShortestDecimal d = shortest_decimal(value);
    if (d.exponent >= -5 && d.exponent <= 15) append_plain_decimal(out, d, true);
    else append_scientific(out, d, true);
}

void JsonOut::newline_indent() {
    if (compact_) return;
    std::size_t spaces = level_ * 2;
    std::size_t first = spaces < kIndentChunk ? spaces : kIndentChunk;
    out_.append(kNewlineSpaces.data(), 1 + first);
    for (spaces -= first; spaces > 0;) {
        std::size_t n = spaces < kIndentChunk ? spaces : kIndentChunk;
        out_.append(kNewlineSpaces.data() + 1, n);
        spaces -= n;
    }
}

void JsonOut::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (level_ == 0) return;
    if (!first_) out_.push_back(',');
    newline_indent();
    first_ = false;
}

void JsonOut::key(std::string_view name) {
    before_value();
    append_json_string(out_, name);
    out_.append(compact_ ? ":" : ": ");
    after_key_ = true;
}

void JsonOut::plain_key(std::string_view name) {
    before_value();
    out_.push_back('"');
    out_.append(name);
    out_.append("\": ", 3);
    after_key_ = true;
}

void JsonOut::open(char bracket) {
    before_value();
    out_.push_back(bracket);
    ++level_;
    first_ = true;
}

void JsonOut::close(char bracket) {
    --level_;
    if (!first_) newline_indent();
    out_.push_back(bracket);
    first_ = false;
}

void JsonOut::string(std::string_view text) {
    before_value();
    append_json_string(out_, text);
}

void JsonOut::number(std::uint64_t value) {
    before_value();
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, static_cast<std::size_t>(res.ptr - buf));
}

void JsonOut::number(double value) {
    before_value();
    append_json_double(out_, value);
}

void JsonOut::boolean(bool value) {
    before_value();
    out_.append(value ? "true" : "false");
}

void JsonOut::null() {
    before_value();
    out_.append("null");
}

}  // namespace kwo_core
