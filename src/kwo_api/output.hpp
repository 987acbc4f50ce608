#pragma once
// The text an operation returns, in the form a caller with its own buffer wants it:
// ready as a string, or the JSON IR of a document, written as it goes into a buffer
// that grows (a JsonTarget), or measured first and then written straight into a
// buffer of its exact size (the Python module writes it into the str it returns,
// without an intermediate string).
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "error.hpp"
#include "formats.hpp"
#include "kwo_core/ast.hpp"
#include "kwo_core/json_writer.hpp"

namespace kwo_api {

class JsonText {
public:
    explicit JsonText(kwo_core::Document doc) : doc_(std::move(doc)) {}

    // The document, for a writer that needs no size in advance (a JsonTarget).
    const kwo_core::Document& document() const { return doc_; }

    // Measured on first use.
    std::size_t size() const { return measured().bytes; }
    bool ascii() const { return measured().ascii; }
    // In characters, when the text is valid UTF-8 (chars() of unit() bytes each).
    bool valid_utf8() const { return measured().valid_utf8; }
    std::size_t chars() const { return measured().chars; }
    int unit() const { return measured().unit; }
    // Writes exactly size() bytes; false when the written size differs.
    bool write_to(char* out) const;
    // Writes exactly chars() characters of a unit at least unit() bytes wide
    // (std::uint8_t, std::uint16_t, std::uint32_t); false when the count differs.
    template <class Unit>
    bool write_units(Unit* out) const {
        return kwo_core::write_document_units(doc_, out, measured().chars);
    }
    std::string str() const;

private:
    const kwo_core::JsonSize& measured() const;

    kwo_core::Document doc_;
    mutable std::optional<kwo_core::JsonSize> size_;
};

using Output = std::variant<std::string, JsonText>;

std::string into_string(Output out);

// The same operations as parse, compile, render, import_as, extract and infer.
Result<Output> parse_output(std::string_view source);
Result<Output> compile_output(std::string_view source, std::string_view format);
Result<Output> render_output(std::string_view json, std::string_view format);
Output import_output(ImportKind kind, std::string_view source, bool strip_chrome = false);
Output extract_output(std::string_view html);
Result<Output> infer_output(std::string_view source, double min_confidence);

}  // namespace kwo_api
