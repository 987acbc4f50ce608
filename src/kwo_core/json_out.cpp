#include "json_out.hpp"

#include "decimal.hpp"

#include <charconv>
#include <cmath>

namespace kwo_core {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The escape for each byte below 0x20, '"' and '\\'; 0 when the byte is copied.
char short_escape(unsigned char c) {
    switch (c) {
        case '"': return '"';
        case '\\': return '\\';
        case '\b': return 'b';
        case '\t': return 't';
        case '\n': return 'n';
        case '\f': return 'f';
        case '\r': return 'r';
        default: return 0;
    }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    out.push_back('"');
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        if (char e = short_escape(c)) {
            out.push_back('\\');
            out.push_back(e);
        } else {
            out.append("\\u00");
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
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
    out_.push_back('\n');
    out_.append(level_ * 2, ' ');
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
