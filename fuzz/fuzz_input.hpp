#pragma once
// What the fuzz targets share: the input bytes as text, splitting one input into
// several arguments, and the checks whose failure the fuzzer must record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kwo_core/json_reader.hpp"
#include "kwo_core/json_writer.hpp"

namespace kwo_fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The text up to the next line feed (or all of it), removed from `rest`; lets one
// input carry a key, a signature and a document.
inline std::string_view take_line(std::string_view& rest) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return line;
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points
// past U+10FFFF). Text from Python always is; the output contracts are stated for it.
inline bool is_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t len = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3
                          : lead < 0xF5 ? 4 : 0;
        if (len == 0 || i + len > text.size()) return false;
        char32_t cp = len == 1 ? lead : lead & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
    }
    return true;
}

// A broken contract aborts, so libFuzzer keeps the input as a crash.
inline void require(bool holds) {
    if (!holds) std::abort();
}

// JSON IR written for a document reads back to the same document. Exempt: a
// non-finite media duration (written as null, cannot come back) and documents nested
// past the reader's depth limit (the parser keeps 256 levels, the reader 127 JSON ones).
inline void require_json_round_trip(const std::string& json) {
    if (json.find("\"duration\": null") != std::string::npos) return;
    auto back = kwo_core::read_document_json(json);
    if (!back.is_ok() && back.error().find("recursion limit exceeded") != std::string::npos) return;
    require(back.is_ok());
    require(kwo_core::write_document_json(back.value()) == json);
}

}  // namespace kwo_fuzz
