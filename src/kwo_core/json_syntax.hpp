#pragma once
// The JSON syntax layer of the JSON IR reader: a byte cursor over the text that knows
// its position, reads scalars, buffers whole values, skips ignored values, and keeps the
// one error of a failed read with the position it is reported at.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "depth_limits.hpp"

namespace kwo_core::json {

// A JSON value read whole, before it is interpreted as part of the tree.
struct Value {
    enum Kind { Null, Bool, UInt, Int, Float, String, Array, Object };
    Kind kind = Null;
    bool boolean = false;
    std::uint64_t uint = 0;
    std::int64_t sint = 0;
    double real = 0;
    std::string text;
    std::vector<Value> items;                              // Array
    std::vector<std::pair<std::string, Value>> members;   // Object, in text order

    // Defined where Value is complete: the pair's destructor needs it (clang checks).
    Value();
    Value(const Value&);
    Value(Value&&) noexcept;
    Value& operator=(const Value&);
    Value& operator=(Value&&) noexcept;
    ~Value();
};

// How a value that has the wrong type is named in "invalid type: ..." messages.
void append_unexpected(std::string& out, const Value& value);
// The shortest round-trip form of a float as the messages show it: 1.5, 30.0, 1e20, 1.5e-7.
void append_float_literal(std::string& out, double value);

class Cursor {
public:
    static constexpr int kMaxDepth = limits::kJsonDepth;

    explicit Cursor(std::string_view text) : text_(text) {}

    // ---- position ---------------------------------------------------------------
    int peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1; }
    void eat() { ++pos_; }
    // Skips JSON white space and returns the next byte (not consumed), -1 at the end.
    // Most calls stand at a token already: that case is decided here, in line.
    int skip_space() {
        if (pos_ < text_.size()) {
            auto c = static_cast<unsigned char>(text_[pos_]);
            if (c > ' ') return c;
        }
        return skip_space_run();
    }
    // When the text at the cursor is `name` and a closing quote, moves past both.
    bool take_key_text(std::string_view name) {
        if (text_.size() - pos_ <= name.size() || text_.compare(pos_, name.size(), name) != 0 ||
            text_[pos_ + name.size()] != '"')
            return false;
        pos_ += name.size() + 1;
        return true;
    }
    std::size_t offset() const { return pos_; }

    // ---- errors -----------------------------------------------------------------
    // Each returns false so that callers can `return cursor.fail_...(...)`.
    bool fail_here(std::string reason);   // at the last byte consumed
    bool fail_peek(std::string reason);   // at the byte being looked at
    bool fail_later(std::string reason);  // positioned by an enclosing record
    // Gives an error that has no position yet the current one.
    void settle_position();
    bool failed() const { return has_error_; }
    // "{reason} at line {line} column {column}".
    std::string error_text() const;

    // ---- nesting ------------------------------------------------------------------
    // Enters one array or object level (the bracket is still to be eaten).
    bool enter();
    void leave() { --depth_; }

    // ---- scalars and values -------------------------------------------------------
    // After the opening quote: the decoded string, always valid UTF-8.
    bool read_string_body(std::string& out);
    // At '-' or a digit.
    bool read_number(Value& out);
    // After the first letter of null/true/false: the remaining letters.
    bool read_ident(std::string_view rest);
    // Any JSON value, buffered whole; arrays and objects count against the depth limit.
    bool read_value(Value& out);
    // Skips one value of any depth without buffering it.
    bool skip_value();

    // The "invalid type" failure for the value at the cursor: scalars are read first (so
    // the error stands after them), arrays and objects are only looked at.
    bool fail_invalid_type(std::string_view expected);

    // ---- object and array members, as a streaming reader walks them ---------------
    // Next object key; `done` when the closing brace is next (not eaten).
    bool next_key(bool& first, bool& done, std::string& key);
    bool read_colon();
    // Next array element; `done` when the closing bracket is next (not eaten).
    bool next_element(bool& first, bool& done);
    // Closes an object or array after its members were read. When `report` is false
    // (a member already failed) only the cursor moves; no error is recorded.
    bool end_object(bool report);
    bool end_array(bool report);

private:
    int skip_space_run();
    bool next_item(bool& first, bool& done, int close, const char* eof_reason,
                   const char* expected, int& c);
    bool read_escape(std::string& out);
    bool read_unicode_escape(std::string& out);
    bool read_hex4(unsigned& out);
    bool skip_string_body();
    bool skip_number();
    bool skip_scalar(int c);
    bool read_array(Value& out);
    bool read_object(Value& out);
    bool number_from_text(std::size_t start, Value& out);
    void set_error(std::string reason, std::size_t at, bool positioned);

    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_ = 0;

    bool has_error_ = false;
    bool error_positioned_ = false;
    std::size_t error_at_ = 0;
    std::string error_reason_;
};

}  // namespace kwo_core::json
