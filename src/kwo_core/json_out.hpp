#pragma once
// The pretty JSON layout shared by the JSON IR, lint and scan output: two-space
// indentation, "{}" and "[]" for empty containers, no trailing line feed. The caller
// drives it; it never recurses.
//
// The layout writes into a sink: a growing string, a counter that finds the exact
// size of the text (in bytes and in characters, with its widest character) before it
// is written, or a buffer of that exact size (bytes, or characters of one code unit
// each). The same calls drive them all, so the counted size is the written size.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "json_scan.hpp"

namespace kwo_core {

// A line feed and enough spaces for the common depths, copied in one piece.
inline constexpr std::size_t kIndentChunk = 256;
inline constexpr std::array<char, 1 + kIndentChunk> kNewlineSpaces = [] {
    std::array<char, 1 + kIndentChunk> text{};
    text[0] = '\n';
    for (std::size_t i = 1; i < text.size(); ++i) text[i] = ' ';
    return text;
}();

// Appends to a string.
struct StringSink {
    std::string& out;
    StringSink(std::string& s) : out(s) {}  // NOLINT: a string is its own sink
    void put(char c) { out.push_back(c); }
    void put(const char* p, std::size_t n) { out.append(p, n); }
    // A line feed and `spaces` spaces (at most kIndentChunk).
    void newline(std::size_t spaces) { out.append(kNewlineSpaces.data(), 1 + spaces); }
};

// Counts the bytes; `high` gathers the bits of every byte of string content (the
// only place a byte above 0x7F can come from). Strings with such bytes are also
// counted in characters, with their largest lead byte (which tells the widest
// character) and whether they are valid UTF-8.
struct CountSink {
    std::size_t size = 0;
    std::uint64_t high = 0;
    std::size_t continuations = 0;  // UTF-8 continuation bytes: size - continuations characters
    unsigned char max_lead = 0;
    bool valid_utf8 = true;
    void put(char) { ++size; }
    void put(const char*, std::size_t n) { size += n; }
    void newline(std::size_t spaces) { size += 1 + spaces; }
    void non_ascii(std::string_view text);
    bool ascii() const { return (high & 0x8080808080808080ull) == 0; }
};

// Fills a buffer of a counted size. A write past its end is dropped and remembered,
// so that a size that does not match is reported instead of overrunning the buffer.
struct BufferSink {
    char* at;
    char* end;
    bool overrun = false;
    void put(char c) {
        if (at == end) { overrun = true; return; }
        *at++ = c;
    }
    void put(const char* p, std::size_t n) {
        if (n > static_cast<std::size_t>(end - at)) { overrun = true; return; }
        std::memcpy(at, p, n);
        at += n;
    }
    // Copies whole 32-byte pieces while the buffer has room for the overshoot (the
    // bytes past the indentation are overwritten by what follows).
    void newline(std::size_t spaces) {
        std::size_t n = 1 + spaces;
        if (static_cast<std::size_t>(end - at) < n + 32) return put(kNewlineSpaces.data(), n);
        std::memcpy(at, kNewlineSpaces.data(), 32);
        for (std::size_t k = 32; k < n; k += 32) std::memcpy(at + k, kNewlineSpaces.data() + 1, 32);
        at += n;
    }
    bool full() const { return !overrun && at == end; }
};

// Fills a buffer of a counted number of characters, one code unit each (Latin-1,
// UCS-2 or UCS-4, wide enough for the widest character counted), decoding the UTF-8
// of string content. Runs never split a character: they end at ASCII bytes only.
template <class Unit>
struct UnitSink {
    Unit* at;
    Unit* end;
    bool overrun = false;
    void put(char c) {
        if (at == end) { overrun = true; return; }
        *at++ = static_cast<unsigned char>(c);
    }
    void put(const char* p, std::size_t n) {
        auto* s = reinterpret_cast<const unsigned char*>(p);
        const unsigned char* e = s + n;
        bool room = n <= static_cast<std::size_t>(end - at);  // never more characters than bytes
        while (s < e) {
            if (!room && at == end) { overrun = true; return; }
            unsigned b = *s;
            if (b < 0x80) { *at++ = static_cast<Unit>(b); ++s; continue; }
            std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            if (static_cast<std::size_t>(e - s) < length) { overrun = true; return; }
            std::uint32_t c = b & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (s[k] & 0x3F);
            *at++ = static_cast<Unit>(c);
            s += length;
        }
    }
    void newline(std::size_t spaces) {
        if (static_cast<std::size_t>(end - at) < 1 + spaces) { overrun = true; return; }
        *at++ = '\n';
        for (std::size_t k = 0; k < spaces; ++k) *at++ = ' ';
    }
    bool full() const { return !overrun && at == end; }
};

namespace json_detail {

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

template <class Sink>
void put_escape(Sink& sink, unsigned char b) {
    char e = kEscape[b];
    if (e != 'u') {
        char pair[2] = {'\\', e};
        sink.put(pair, 2);
    } else {
        char code[6] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 15]};
        sink.put(code, 6);
    }
}

}  // namespace json_detail

// `text` between quotes, escaped; clean runs are copied whole.
template <class Sink>
void put_json_string(Sink& sink, std::string_view text) {
    std::uint64_t high = 0;
    sink.put('"');
    const char* p = text.data();
    std::size_t n = text.size();
    for (std::size_t run = 0;;) {
        std::size_t i = next_string_stop(p, run, n, high);
        sink.put(p + run, i - run);
        if (i == n) break;
        json_detail::put_escape(sink, static_cast<unsigned char>(p[i]));
        run = i + 1;
    }
    sink.put('"');
    if constexpr (requires { sink.non_ascii(text); }) {
        sink.high |= high;
        if (high & json_detail::kHighs) sink.non_ascii(text);
    }
}

inline void append_json_string(std::string& out, std::string_view text) {
    StringSink sink(out);
    put_json_string(sink, text);
}

// Shortest round-trip form: plain decimal for exponents -5..15 (at least one digit
// after the point), otherwise d.ddde±x; null when not finite.
void append_json_double(std::string& out, double value);

template <class Sink>
class BasicJsonOut {
public:
    explicit BasicJsonOut(Sink sink) : sink_(sink) {}
    // No line breaks or indentation: for large answers read by programs (editors).
    static BasicJsonOut compact(Sink sink) {
        BasicJsonOut json(sink);
        json.compact_ = true;
        return json;
    }

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }

    // Writes the member name; the next value call writes its value.
    void key(std::string_view name) {
        before_value();
        put_json_string(sink_, name);
        if (compact_) sink_.put(':');
        else sink_.put(": ", 2);
        after_key_ = true;
    }
    // A name written in the program (ASCII letters, digits, '_', '-', '$'): copied
    // between quotes without the escape scan.
    template <std::size_t N>
    void key(const char (&name)[N]) { plain_key(name); }

    void string(std::string_view text) {
        before_value();
        put_json_string(sink_, text);
    }
    void number(std::uint64_t value) {
        before_value();
        char buf[24];
        auto res = std::to_chars(buf, buf + sizeof buf, value);
        sink_.put(buf, static_cast<std::size_t>(res.ptr - buf));
    }
    void number(double value) {
        before_value();
        std::string text;
        append_json_double(text, value);
        sink_.put(text.data(), text.size());
    }
    void boolean(bool value) {
        before_value();
        if (value) sink_.put("true", 4);
        else sink_.put("false", 5);
    }
    void null() {
        before_value();
        sink_.put("null", 4);
    }

    Sink& sink() { return sink_; }

private:
    template <std::size_t N>
    void plain_key(const char (&name)[N]) {
        before_value();
        sink_.put('"');
        sink_.put(name, N - 1);
        sink_.put("\": ", 3);
        after_key_ = true;
    }
    void before_value() {
        if (after_key_) {
            after_key_ = false;
            return;
        }
        if (level_ == 0) return;
        if (!first_) sink_.put(',');
        newline_indent();
        first_ = false;
    }
    void newline_indent() {
        if (compact_) return;
        std::size_t spaces = level_ * 2;
        std::size_t first = std::min(spaces, kIndentChunk);
        sink_.newline(first);
        for (spaces -= first; spaces > 0;) {
            std::size_t n = std::min(spaces, kIndentChunk);
            sink_.put(kNewlineSpaces.data() + 1, n);
            spaces -= n;
        }
    }
    void open(char bracket) {
        before_value();
        sink_.put(bracket);
        ++level_;
        first_ = true;
    }
    void close(char bracket) {
        --level_;
        if (!first_) newline_indent();
        sink_.put(bracket);
        first_ = false;
    }

    Sink sink_;
    std::size_t level_ = 0;
    bool first_ = false;     // no element written yet in the innermost container
    bool after_key_ = false; // a key was written; its value follows in place
    bool compact_ = false;
};

using JsonOut = BasicJsonOut<StringSink>;

}  // namespace kwo_core
