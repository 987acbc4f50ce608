/*
 * Implements json::Cursor, the byte-level JSON scanner under the reader. It skips whitespace,
 * reads strings with escapes and numbers, builds whole values into json::Value, skips values
 * without building them, and handles the separators between items. Every read returns false on
 * failure after recording an error through set_error, which keeps only the first one. Callers can
 * therefore unwind by returning false and still report the original cause. Nesting is counted
 * against kMaxDepth by enter and leave, and by skip_value's own stack. Positions are byte offsets
 * that error_text turns into a line and column. append_unexpected builds the "found" phrase of
 * type messages.
 */
#include "json_syntax.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "decimal.hpp"
#include "error.hpp"
#include "json_scan.hpp"
#include "unicode.hpp"

namespace kwo_core::json {

Value::Value() = default;
Value::Value(const Value&) = default;
Value::Value(Value&&) noexcept = default;
Value& Value::operator=(const Value&) = default;
Value& Value::operator=(Value&&) noexcept = default;
Value::~Value() = default;

namespace {

// Message texts shared by several reads; the EOF ones name the construct that was open when the
// text ended.
constexpr const char* kEofValue = "EOF while parsing a value";
constexpr const char* kEofString = "EOF while parsing a string";
constexpr const char* kEofList = "EOF while parsing a list";
constexpr const char* kEofObject = "EOF while parsing an object";
constexpr const char* kInvalidNumber = "invalid number";
constexpr const char* kInvalidEscape = "invalid escape";
constexpr const char* kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr const char* kEndOfHexEscape = "unexpected end of hex escape";
constexpr const char* kControlChar =
    "control character (\\u0000-\\u001F) found while parsing a string";

// Takes an int so that the negative value peek gives at the end of the text is simply not a digit.
bool is_digit(int c) { return c >= '0' && c <= '9'; }
// Only the four JSON whitespace bytes count.
bool is_space(int c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Returns -1 for a non-hex byte so read_hex4 can detect it without branching early.
int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Bytes that end a plain run inside a string: the quote, a backslash, a control character.
bool ends_string_run(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

}  // namespace

// ---- messages -----------------------------------------------------------------------

void append_float_literal(std::string& out, double value) {
    // Numbers whose decimal exponent lies from -5 to 15 are written plainly, and all others in
    // scientific form.
    ShortestDecimal d = shortest_decimal(value);
    if (d.exponent >= -5 && d.exponent <= 15) append_plain_decimal(out, d, true);
    else append_scientific(out, d, false);
}

// Containers are named by kind only, since fail_invalid_type never reads their contents. Scalars
// show their value, as in integer `7` or string "x".
void append_unexpected(std::string& out, const Value& value) {
    switch (value.kind) {
        case Value::Null: out.append("null"); break;
        case Value::Bool: out.append(value.boolean ? "boolean `true`" : "boolean `false`"); break;
        case Value::UInt: out.append("integer `" + std::to_string(value.uint) + "`"); break;
        case Value::Int: out.append("integer `" + std::to_string(value.sint) + "`"); break;
        case Value::Float:
            out.append("floating point `");
            append_float_literal(out, value.real);
            out.push_back('`');
            break;
        case Value::String:
            out.append("string ");
            append_debug_quoted(out, value.text);
            break;
        case Value::Array: out.append("sequence"); break;
        case Value::Object: out.append("map"); break;
    }
}

// ---- position and errors ------------------------------------------------------------

namespace {

// The offset of the first byte from `i` on that is not a space, or a point from which
// fewer than a block of bytes remain: sixteen bytes at a time with SSE2, else eight.
std::size_t skip_spaces(const char* p, std::size_t i, std::size_t n) {
#if defined(__SSE2__)
    // cmpeq sets each byte that equals a space, and movemask gives one bit per byte, 0xFFFF when
    // all sixteen are spaces. countr_one counts the leading spaces. For example, a mask of 0x0007
    // means three spaces and then a non-space at i + 3.
    const __m128i spaces = _mm_set1_epi8(' ');
    for (; i + 16 <= n; i += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, spaces)));
        if (same != 0xFFFF) return i + static_cast<std::size_t>(std::countr_one(same));
    }
#endif
    // XOR with eight spaces zeroes every space byte, and countr_zero / 8 is the index of the first
    // other byte. For example, "  \n" gives a lowest non-zero byte at index 2.
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kSpaces = 0x2020202020202020ull;
        for (std::uint64_t w; i + 8 <= n; i += 8) {
            std::memcpy(&w, p + i, 8);
            // The lowest differing byte is the first in memory.
            if (std::uint64_t other = w ^ kSpaces)
                return i + static_cast<std::size_t>(std::countr_zero(other)) / 8;
        }
    }
    // Only ' ' is passed here, so newlines, tabs and a tail shorter than a block stop the scan for
    // skip_space_run to handle.
    return i;
}

}  // namespace

// Alternates the bulk skip of spaces with single steps over any other JSON whitespace byte, until
// a non-whitespace byte or the end. Callers treat a negative result as the end of the text.
int Cursor::skip_space_run() {
    for (;;) {
        // The indentation of pretty JSON is long runs of spaces.
        pos_ = skip_spaces(text_.data(), pos_, text_.size());
        if (pos_ >= text_.size() || !is_space(static_cast<unsigned char>(text_[pos_]))) break;
        ++pos_;
    }
    return peek();
}

// positioned false means the offset is filled in later by settle_position, or else error_text uses
// the cursor's position.
void Cursor::set_error(std::string reason, std::size_t at, bool positioned) {
    if (has_error_) return;  // the first failure is the one reported
    has_error_ = true;
    error_reason_ = std::move(reason);
    error_at_ = at;
    error_positioned_ = positioned;
}

bool Cursor::fail_here(std::string reason) {
    set_error(std::move(reason), pos_, true);
    return false;
}

// Counts the byte being looked at, so the column points at it. For example, in "ab" with pos_ at 0
// the error is at 1, which is column 1. At the end of the text the text length is used.
bool Cursor::fail_peek(std::string reason) {
    set_error(std::move(reason), pos_ < text_.size() ? pos_ + 1 : text_.size(), true);
    return false;
}

// Used for errors known only after a construct's syntax is read, such as missing fields, whose
// position belongs to the enclosing reader.
bool Cursor::fail_later(std::string reason) {
    set_error(std::move(reason), 0, false);
    return false;
}

// Fixes an unpositioned error at the current position, so later movement of the cursor no longer
// changes it.
void Cursor::settle_position() {
    if (has_error_ && !error_positioned_) {
        error_positioned_ = true;
        error_at_ = pos_;
    }
}

std::string Cursor::error_text() const {
    std::size_t at = error_positioned_ ? error_at_ : pos_;
    std::string_view before = text_.substr(0, at);
    std::size_t line_start = before.rfind('\n');
    line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
    std::size_t line = 1;
    for (std::size_t i = 0; i < line_start; ++i)
        if (text_[i] == '\n') ++line;
    return error_reason_ + " at line " + std::to_string(line) + " column " +
           std::to_string(at - line_start);
}

// Fails before incrementing, so only successful calls need a matching leave.
bool Cursor::enter() {
    if (depth_ >= kMaxDepth) return fail_peek("recursion limit exceeded");
    ++depth_;
    return true;
}

// ---- strings --------------------------------------------------------------------------

bool Cursor::read_string_body(std::string& out) {
    // high gathers every raw byte scanned, so bit 7 set anywhere means non-ASCII input that must
    // be checked as UTF-8. Bytes produced by escapes are not gathered.
    std::uint64_t high = 0;
    for (;;) {
        std::size_t run = pos_;
        pos_ = next_string_stop(text_.data(), pos_, text_.size(), high);
        bool raw_non_ascii = (high & 0x8080808080808080ull) != 0;
        // Each plain run is appended in one piece, up to the next quote, backslash or control
        // byte.
        out.append(text_.data() + run, pos_ - run);
        if (pos_ == text_.size()) return fail_here(kEofString);
        char c = text_[pos_];
        if (c == '"') {
            ++pos_;
            // Input that is not UTF-8 never reaches the tree.
            if (raw_non_ascii && !is_valid_utf8(out)) return fail_here("invalid unicode code point");
            return true;
        }
        // The cursor steps past the control byte before failing, so the column names that byte.
        if (c != '\\') {
            ++pos_;
            return fail_here(kControlChar);
        }
        ++pos_;
        if (!read_escape(out)) return false;
    }
}

// Runs with pos_ just past the backslash. An unknown escape letter is reported just after that
// letter.
bool Cursor::read_escape(std::string& out) {
    if (pos_ == text_.size()) return fail_here(kEofString);
    char c = text_[pos_++];
    switch (c) {
        case '"': out.push_back('"'); return true;
        case '\\': out.push_back('\\'); return true;
        case '/': out.push_back('/'); return true;
        case 'b': out.push_back('\b'); return true;
        case 'f': out.push_back('\f'); return true;
        case 'n': out.push_back('\n'); return true;
        case 'r': out.push_back('\r'); return true;
        case 't': out.push_back('\t'); return true;
        case 'u': return read_unicode_escape(out);
        default: return fail_here(kInvalidEscape);
    }
}

// With fewer than four bytes left, the cursor jumps to the end and reports an unterminated string.
// Otherwise all four bytes are read before validity is checked. "00e9" gives 0xE9, and "00g1"
// fails with "invalid escape" after the four.
bool Cursor::read_hex4(unsigned& out) {
    if (text_.size() - pos_ < 4) {
        pos_ = text_.size();
        return fail_here(kEofString);
    }
    out = 0;
    bool valid = true;
    for (int i = 0; i < 4; ++i) {
        int v = hex_value(static_cast<unsigned char>(text_[pos_ + i]));
        valid &= v >= 0;
        out = (out << 4) | static_cast<unsigned>(v & 15);
    }
    pos_ += 4;
    return valid || fail_here(kInvalidEscape);
}

// A \u escape; characters outside the basic plane come as a surrogate pair, and a
// surrogate without its partner is refused, so the text stays valid UTF-8.
bool Cursor::read_unicode_escape(std::string& out) {
    unsigned n;
    if (!read_hex4(n)) return false;
    // A low surrogate is refused when it comes first.
    if (n >= 0xDC00 && n <= 0xDFFF) return fail_here(kLoneSurrogate);
    if (n < 0xD800 || n > 0xDBFF) {
        append_utf8(out, n);
        return true;
    }
    for (char expected : {'\\', 'u'}) {
        if (pos_ == text_.size()) return fail_here(kEofString);
        if (text_[pos_++] != expected) return fail_here(kEndOfHexEscape);
    }
    unsigned low;
    if (!read_hex4(low)) return false;
    if (low < 0xDC00 || low > 0xDFFF) return fail_here(kLoneSurrogate);
    append_utf8(out, 0x10000 + ((n - 0xD800) << 10) + (low - 0xDC00));
    return true;
}

bool Cursor::skip_string_body() {
    for (;;) {
        while (pos_ < text_.size() && !ends_string_run(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        if (pos_ == text_.size()) return fail_here(kEofString);
        char c = text_[pos_];
        if (c == '"') {
            ++pos_;
            return true;
        }
        if (c != '\\') return fail_here(kControlChar);
        ++pos_;
        if (pos_ == text_.size()) return fail_here(kEofString);
        char e = text_[pos_++];
        if (e == 'u') {
            unsigned ignored;
            if (!read_hex4(ignored)) return false;
        } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
            return fail_here(kInvalidEscape);
        }
    }
}

// ---- numbers --------------------------------------------------------------------------

bool Cursor::read_number(Value& out) {
    // First checks the JSON number grammar while noting whether the number is integral and whether
    // any mantissa digit is non-zero. It then parses integers as 64-bit values and everything else
    // as a double.
    std::size_t start = pos_;
    bool positive = true;
    if (peek() == '-') {
        eat();
        positive = false;
    }
    if (pos_ == text_.size()) return fail_here(kEofValue);
    int first = static_cast<unsigned char>(text_[pos_++]);
    bool nonzero = false;
    // A leading zero may not be followed by another digit, so "01" is refused.
    if (first == '0') {
        if (is_digit(peek())) return fail_peek(kInvalidNumber);
    } else if (is_digit(first)) {
        nonzero = true;
        while (is_digit(peek())) eat();
    } else {
        return fail_here(kInvalidNumber);
    }
    bool integral = true;
    if (peek() == '.') {
        integral = false;
        eat();
        // "1." at the end of the text is an EOF error, and "1.x" is an invalid number.
        if (!is_digit(peek())) return fail_peek(peek() < 0 ? kEofValue : kInvalidNumber);
        while (is_digit(peek())) {
            nonzero |= peek() != '0';
            eat();
        }
    }
    if (peek() == 'e' || peek() == 'E') {
        integral = false;
        eat();
        bool positive_exp = true;
        if (peek() == '+' || peek() == '-') {
            positive_exp = peek() == '+';
            eat();
        }
        if (pos_ == text_.size()) return fail_here(kEofValue);
        if (!is_digit(static_cast<unsigned char>(text_[pos_++]))) return fail_here(kInvalidNumber);
        long long exp = text_[pos_ - 1] - '0';
        while (is_digit(peek())) {
            exp = exp * 10 + (peek() - '0');
            eat();
            // Once the exponent passes the int range, a non-zero mantissa with a positive exponent
            // is out of range, and any other case yields zero with the mantissa's sign. For
            // example, 1e-99999999999 gives 0.0 and -0e99999999999 gives -0.0.
            if (exp > std::numeric_limits<int>::max()) {
                // An exponent this large makes the number infinite, or zero.
                if (nonzero && positive_exp) return fail_here("number out of range");
                while (is_digit(peek())) eat();
                out.kind = Value::Float;
                out.real = positive ? 0.0 : -0.0;
                return true;
            }
        }
    }
    // When from_chars overflows 64 bits, control falls through to number_from_text and the integer
    // becomes a float.
    if (integral) {
        std::uint64_t magnitude = 0;
        auto digits_begin = text_.data() + start + (positive ? 0 : 1);
        auto res = std::from_chars(digits_begin, text_.data() + pos_, magnitude);
        if (res.ec == std::errc()) {
            if (positive) {
                out.kind = Value::UInt;
                out.uint = magnitude;
            } else if (magnitude == 0 || magnitude > (std::uint64_t{1} << 63)) {
                out.kind = Value::Float;
                out.real = -static_cast<double>(magnitude);
            } else {
                out.kind = Value::Int;
                out.sint = static_cast<std::int64_t>(0 - magnitude);
            }
            return true;
        }
    }
    return number_from_text(start, out);
}

// Integers past 64 bits and every number with a fraction or exponent become floats.
bool Cursor::number_from_text(std::size_t start, Value& out) {
    const char* begin = text_.data() + start;
    const char* end = text_.data() + pos_;
    double value = 0;
    auto res = std::from_chars(begin, end, value);
    // When from_chars reports out of range, strtod rounds tiny magnitudes to a subnormal or zero;
    // only an infinite result is refused. For example, 1e400 fails while 1e-400 becomes 0.0.
    if (res.ec == std::errc::result_out_of_range) {
        // Tiny magnitudes round to zero or a subnormal; huge ones cannot be held.
        value = std::strtod(std::string(begin, end).c_str(), nullptr);
        if (std::isinf(value)) return fail_here("number out of range");
    }
    out.kind = Value::Float;
    out.real = value;
    return true;
}

// Checks the same grammar as read_number but not the exponent's size, so a skipped 1e99999999999
// passes.
bool Cursor::skip_number() {
    if (peek() == '-') eat();
    int first = pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_++]) : -1;
    if (first == '0') {
        if (is_digit(peek())) return fail_peek(kInvalidNumber);
    } else if (is_digit(first)) {
        while (is_digit(peek())) eat();
    } else {
        return fail_here(kInvalidNumber);
    }
    if (peek() == '.') {
        eat();
        if (!is_digit(peek())) return fail_peek(kInvalidNumber);
        while (is_digit(peek())) eat();
    }
    if (peek() == 'e' || peek() == 'E') {
        eat();
        if (peek() == '+' || peek() == '-') eat();
        int d = pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_++]) : -1;
        if (!is_digit(d)) return fail_here(kInvalidNumber);
        while (is_digit(peek())) eat();
    }
    return true;
}

// The caller has already eaten the first letter; each remaining byte must match in turn.
bool Cursor::read_ident(std::string_view rest) {
    for (char expected : rest) {
        if (pos_ == text_.size()) return fail_here(kEofValue);
        if (text_[pos_++] != expected) return fail_here("expected ident");
    }
    return true;
}

// ---- whole values -----------------------------------------------------------------------

bool Cursor::read_value(Value& out) {
    int c = skip_space();
    switch (c) {
        case -1: return fail_peek(kEofValue);
        case 'n': eat(); out.kind = Value::Null; return read_ident("ull");
        case 't': eat(); out.kind = Value::Bool; out.boolean = true; return read_ident("rue");
        case 'f': eat(); out.kind = Value::Bool; out.boolean = false; return read_ident("alse");
        case '"': eat(); out.kind = Value::String; return read_string_body(out.text);
        // leave runs even when read_array fails, which keeps depth_ balanced across the unwind.
        case '[': {
            if (!enter()) return false;
            eat();
            bool ok = read_array(out);
            leave();
            return ok;
        }
        case '{': {
            if (!enter()) return false;
            eat();
            bool ok = read_object(out);
            leave();
            return ok;
        }
        default:
            if (c == '-' || is_digit(c)) return read_number(out);
            return fail_peek("expected value");
    }
}

// The closing bracket goes to end_array, with false on failure so that bracket is consumed without
// overriding the first error.
bool Cursor::read_array(Value& out) {
    out.kind = Value::Array;
    bool first = true;
    for (;;) {
        bool done = false;
        if (!next_element(first, done)) return end_array(false);
        if (done) return end_array(true);
        out.items.emplace_back();
        if (!read_value(out.items.back())) return end_array(false);
    }
}

// Members are kept in text order, and repeated keys are kept as separate entries.
bool Cursor::read_object(Value& out) {
    out.kind = Value::Object;
    bool first = true;
    for (;;) {
        bool done = false;
        std::string key;
        if (!next_key(first, done, key)) return end_object(false);
        if (done) return end_object(true);
        if (!read_colon()) return end_object(false);
        out.members.emplace_back(std::move(key), Value{});
        if (!read_value(out.members.back().second)) return end_object(false);
    }
}

// c is the peeked first byte; brackets never reach this point because skip_value handles them.
bool Cursor::skip_scalar(int c) {
    switch (c) {
        case 'n': eat(); return read_ident("ull");
        case 't': eat(); return read_ident("rue");
        case 'f': eat(); return read_ident("alse");
        case '"': eat(); return skip_string_body();
        default:
            if (c == '-' || is_digit(c)) return skip_number();
            return fail_peek("expected value");
    }
}

// Skipped values are walked with an explicit stack of open brackets; they count towards
// the nesting limit like every other value.
bool Cursor::skip_value() {
    // open holds the brackets still unclosed. Its size is added to depth_ for the limit because
    // this walk does not call enter.
    std::vector<char> open;
    for (;;) {
        int c = skip_space();
        if (c < 0) return fail_peek(kEofValue);
        bool opened = c == '[' || c == '{';
        if (opened) {
            if (depth_ + static_cast<int>(open.size()) >= kMaxDepth)
                return fail_peek("recursion limit exceeded");
            eat();
            open.push_back(static_cast<char>(c));
        } else {
            if (!skip_scalar(c)) return false;
            if (open.empty()) return true;
        }
        // After a value, or just inside a bracket: close what ends here.
        bool accept_comma = !opened;
        // Closes as many brackets as end here. For "[[1]]", both ']' are eaten after the 1, and
        // the walk ends when open is empty.
        for (;;) {
            int n = skip_space();
            char frame = open.back();
            if (n == ',' && accept_comma) {
                eat();
                break;
            }
            if ((n == ']' && frame == '[') || (n == '}' && frame == '{')) {
                eat();
                open.pop_back();
                if (open.empty()) return true;
                accept_comma = true;
                continue;
            }
            if (n < 0) return fail_peek(frame == '[' ? kEofList : kEofObject);
            if (accept_comma)
                return fail_peek(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
            // Just inside a bracket with nothing closing: the loop goes on to read the first
            // member.
            break;
        }
        // Inside an object every value is preceded by a string key and a colon, skipped here.
        if (open.back() == '{') {
            int k = skip_space();
            if (k < 0) return fail_peek(kEofObject);
            if (k != '"') return fail_peek("key must be a string");
            eat();
            if (!skip_string_body()) return false;
            int colon = skip_space();
            if (colon < 0) return fail_peek(kEofObject);
            if (colon != ':') return fail_peek("expected `:`");
            eat();
        }
    }
}

bool Cursor::fail_invalid_type(std::string_view expected) {
    Value found;
    int c = peek();
    if (c == '[') {
        found.kind = Value::Array;
    } else if (c == '{') {
        found.kind = Value::Object;
    } else if (c == 'n' || c == 't' || c == 'f' || c == '"' || c == '-' || is_digit(c)) {
        // For scalars the value is read so the message can show it, and the error lands just past
        // it. If that read fails, its own error is the one kept.
        if (!read_value(found)) return false;
    } else {
        return fail_peek("expected value");
    }
    std::string reason = "invalid type: ";
    append_unexpected(reason, found);
    reason.append(", expected ");
    reason.append(expected);
    return fail_here(std::move(reason));
}

// ---- members ----------------------------------------------------------------------------

// Steps over the separator before the next member or element and looks at what
// follows it (`c`); `done` is set at the closing bracket.
bool Cursor::next_item(bool& first, bool& done, int close, const char* eof_reason,
                       const char* expected, int& c) {
    // The closing bracket ends the list at any point. A comma is taken only after an item, and the
    // first item needs none. For "[1 2]" the second call sees '2' without a comma and fails.
    c = skip_space();
    if (c == close) {
        done = true;
        return true;
    }
    if (c == ',' && !first) {
        eat();
        c = skip_space();
    } else if (c < 0) {
        return fail_peek(eof_reason);
    } else if (first) {
        first = false;
    } else {
        return fail_peek(expected);
    }
    // A close right after a comma, as in "[1,]", is a trailing comma.
    if (c == close) return fail_peek("trailing comma");
    if (c < 0) return fail_peek(kEofValue);
    return true;
}

bool Cursor::next_key(bool& first, bool& done, std::string& key) {
    int c;
    if (!next_item(first, done, '}', kEofObject, "expected `,` or `}`", c)) return false;
    if (done) return true;
    // Object keys must be JSON strings; the key's closing quote is consumed by read_string_body.
    if (c != '"') return fail_peek("key must be a string");
    eat();
    return read_string_body(key);
}

bool Cursor::read_colon() {
    int c = skip_space();
    if (c == ':') {
        eat();
        return true;
    }
    return fail_peek(c < 0 ? kEofObject : "expected `:`");
}

bool Cursor::next_element(bool& first, bool& done) {
    int c;
    return next_item(first, done, ']', kEofList, "expected `,` or `]`", c);
}

// With report true a '}' must come next, and a comma or other text is reported. With report false
// it only eats a '}' if present and returns false, keeping the earlier error.
bool Cursor::end_object(bool report) {
    int c = skip_space();
    if (c == '}') {
        eat();
        return report;
    }
    if (!report) return false;
    if (c == ',') return fail_peek("trailing comma");
    return fail_peek(c < 0 ? kEofObject : "trailing characters");
}

bool Cursor::end_array(bool report) {
    int c = skip_space();
    if (c == ']') {
        eat();
        return report;
    }
    // The comma is eaten to tell "[a,b,]", a trailing comma, from "[a,b,c]", trailing characters,
    // when record_elements has left extra elements.
    if (c == ',') {
        eat();
        int n = skip_space();
        if (!report) return false;
        return fail_peek(n == ']' ? "trailing comma" : "trailing characters");
    }
    if (!report) return false;
    return fail_peek(c < 0 ? kEofList : "trailing characters");
}

}  // namespace kwo_core::json
