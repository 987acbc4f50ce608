#include "json_out.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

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
    if (value == 0) {
        out.append(std::signbit(value) ? "-0.0" : "0.0");
        return;
    }
    // Shortest digits in scientific form: d[.ddd]e±x.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    std::size_t epos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, epos))
        if (c != '.') digits.push_back(c);
    int exp = std::atoi(std::string(sci.substr(epos + 1)).c_str());
    if (negative) out.push_back('-');
    if (exp >= -5 && exp <= 15) {
        if (exp < 0) {
            out.append("0.");
            out.append(static_cast<std::size_t>(-exp - 1), '0');
            out.append(digits);
        } else {
            std::size_t int_len = static_cast<std::size_t>(exp) + 1;
            if (digits.size() <= int_len) {
                out.append(digits);
                out.append(int_len - digits.size(), '0');
                out.append(".0");
            } else {
                out.append(digits, 0, int_len);
                out.push_back('.');
                out.append(digits, int_len);
            }
        }
        return;
    }
    out.push_back(digits[0]);
    if (digits.size() > 1) {
        out.push_back('.');
        out.append(digits, 1);
    }
    out.push_back('e');
    out.push_back(exp < 0 ? '-' : '+');
    out.append(std::to_string(exp < 0 ? -exp : exp));
}

void JsonOut::newline_indent() {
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
    out_.append(": ");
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
