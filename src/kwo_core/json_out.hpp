#pragma once
// The pretty JSON layout shared by the JSON IR, lint and scan output: two-space
// indentation, "{}" and "[]" for empty containers, no trailing line feed. The caller
// drives it; it never recurses.
#include <cstdint>
#include <string>
#include <string_view>

namespace kwo_core {

void append_json_string(std::string& out, std::string_view text);
// Shortest round-trip form: plain decimal for exponents -5..15 (at least one digit
// after the point), otherwise d.ddde±x; null when not finite.
void append_json_double(std::string& out, double value);

class JsonOut {
public:
    explicit JsonOut(std::string& out) : out_(out) {}
    // No line breaks or indentation: for large answers read by programs (editors).
    static JsonOut compact(std::string& out) {
        JsonOut json(out);
        json.compact_ = true;
        return json;
    }

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }

    // Writes the member name; the next value call writes its value.
    void key(std::string_view name);
    // A name written in the program (ASCII letters, digits, '_', '-', '$'): copied
    // between quotes without the escape scan.
    template <std::size_t N>
    void key(const char (&name)[N]) { plain_key(std::string_view(name, N - 1)); }

    void string(std::string_view text);
    void number(std::uint64_t value);
    void number(double value);
    void boolean(bool value);
    void null();

private:
    void plain_key(std::string_view name);
    void before_value();
    void newline_indent();
    void open(char bracket);
    void close(char bracket);

    std::string& out_;
    std::size_t level_ = 0;
    bool first_ = false;     // no element written yet in the innermost container
    bool after_key_ = false; // a key was written; its value follows in place
    bool compact_ = false;
};

}  // namespace kwo_core
