// Unit tests of the HTML page written into a target as it is produced: the same
// characters as the page of UTF-8 in every form, a character too wide for the form
// told with the form it needs, and the escaping of the byte buffer the renderer
// writes into.
#include <cstdint>
#include <string>
#include <vector>

#include "check.hpp"
#include "tight_target.hpp"
#include "kwo_api/api.hpp"
#include "kwo_api/streamed.hpp"
#include "kwo_html/emit_escape.hpp"

using kwo_core::JsonTarget;
using kwo_core::StreamedJson;
using kwo_core::TextForm;
using kwo_test::check;
using kwo_test::code_points;
using kwo_test::check_eq;
using kwo_test::TightTarget;

namespace {

template <class Unit>
StreamedJson stream(std::string_view source, TextForm form, std::vector<std::uint32_t>& out) {
    TightTarget<Unit> target(form);
    auto written = kwo_api::compile_html_to(source, target);
    check(written.is_ok(), "the page is written");
    if (!written.is_ok()) return {};
    out = target.characters(written.value());
    return written.value();
}

// Sources whose widest character comes last, after many blocks, escapes and a block
// larger than the buffer the characters are decoded from.
std::string source_ending_with(std::string_view last) {
    std::string source = "#title: A <title> & \"more\"\n\n";
    for (int i = 0; i < 400; ++i) source += "Words & <marks> \"quoted\" " + std::string(i % 37, 'x') + "\n\n";
    source += "```\n";
    for (int i = 0; i < 5000; ++i) source += "code line <" + std::to_string(i) + "> & caf\xc3\xa9\n";
    source += "```\n\n- item *one*\n- [link](https://example.org/?a=1&b=2)\n\n";
    source += "Last: ";
    source += last;
    source += "\n";
    return source;
}

void test_page_in_every_form() {
    struct Case { const char* last; std::uint32_t max_char; };
    const Case cases[] = {{"plain", 0xFF}, {"\xc3\xbf", 0xFF}, {"\xe2\x82\xac", 0xFFFF},
                          {"\xf0\x9f\x98\x80", 0x10FFFF}};
    for (const Case& c : cases) {
        std::string source = source_ending_with(c.last);
        std::string page = kwo_api::compile_html(source).value();
        std::vector<std::uint32_t> want = code_points(page), got;
        std::vector<char> bytes;
        {
            std::string out;
            kwo_api::StringTarget target(out);
            auto written = kwo_api::compile_html_to(source, target);
            target.finish_string(written.value());
            check_eq(out, page, "the page streamed as UTF-8");
            check(!written.value().ascii, "UTF-8 that is not ASCII is told");
        }
        StreamedJson w = stream<std::uint32_t>(source, TextForm::Ucs4, got);
        check(got == want && w.max_char == c.max_char && w.well_formed && !w.too_wide, "UCS-4 page");
        // A form too narrow stops the writer at the first character it cannot hold,
        // which tells the form that character needs (the code block's comes first).
        auto fits = [&](const StreamedJson& written, std::uint32_t form_max, std::uint32_t first_too_wide) {
            if (c.max_char <= form_max) return !written.too_wide && got == want;
            return written.too_wide && kwo_core::text_form_of(written.max_char) == kwo_core::text_form_of(first_too_wide);
        };
        check(fits(stream<std::uint16_t>(source, TextForm::Ucs2, got), 0xFFFF, c.max_char), "UCS-2 page");
        check(fits(stream<std::uint8_t>(source, TextForm::Latin1, got), 0xFF, c.max_char), "Latin-1 page");
        check(fits(stream<char>(source, TextForm::Ascii, got), 0x7F, 0xFF), "beyond ASCII");
    }
    // ASCII into an ASCII target: the bytes themselves.
    std::string source = "# A & B\n\n" + std::string(100000, 'x') + "\n\n<p>\n";
    std::vector<std::uint32_t> got;
    StreamedJson w = stream<char>(source, TextForm::Ascii, got);
    check(!w.too_wide && w.ascii && got == code_points(kwo_api::compile_html(source).value()), "ASCII page");
}

void test_parse_error_leaves_nothing() {
    std::string source;
    for (int i = 0; i < 5000; ++i) source += "Block.\n\n";
    source += "@skill: x\n@end\n";
    for (TextForm form : {TextForm::Ascii, TextForm::Ucs2}) {
        TightTarget<std::uint16_t> target(form);
        auto written = kwo_api::compile_html_to(source, target);
        check(!written.is_ok() && written.error().message == kwo_api::compile_html(source).error().message,
              "the parse error of the page");
    }
}

// The escape into the renderer's buffer is the escape into a string, for a text of
// every length with an entity at every place, into a buffer that starts with no room.
void test_escape_into_the_buffer() {
    const char specials[] = {'&', '<', '>', '"', '\'', '\xc3'};
    for (std::size_t length = 0; length <= 48; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            for (char special : specials) {
                std::string text(length, 'a');
                if (at < length) text[at] = special;
                if (length > 3) text[length - 1] = '"';
                std::string want = "<";
                kwo_html::append_escaped_html(want, text);
                kwo_html::StringOut out(0);
                out += '<';
                kwo_html::append_escaped_html(out, text);
                check_eq(std::move(out).take(), want, "escaped into the buffer");
            }
        }
    }
    std::string all(3000, '&');
    kwo_html::StringOut out(1);
    kwo_html::append_escaped_html(out, all);
    check(out.size() == 5 * all.size(), "a text of entities only grows the buffer as it goes");
}

}  // namespace

void run_html_stream_tests() {
    test_page_in_every_form();
    test_parse_error_leaves_nothing();
    test_escape_into_the_buffer();
}
