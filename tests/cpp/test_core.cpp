// Unit tests of the document tree and its JSON IR writer, for what Python cannot
// reach directly: exact layouts of hand-built trees, number forms, error-list text,
// and trees nested far deeper than any parser produces.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "check.hpp"
#include "kwo_core/ast.hpp"
#include "kwo_core/error.hpp"
#include "kwo_core/json_out.hpp"
#include "kwo_core/json_writer.hpp"
#include "kwo_core/unicode.hpp"

using namespace kwo_core;
using kwo_test::check;
using kwo_test::code_points;
using kwo_test::check_eq;
using kwo_test::on_small_stack;

namespace {

// A paragraph holding one Text inline. Its span defaults to empty when none is given.
Block paragraph(std::string text, Span span = {}) {
    return Block(Paragraph{{Text{std::move(text)}}}, span);
}

void test_demo_layout() {
    Document doc;
    doc.metadata["title"] = "Demo";
    doc.blocks.push_back(paragraph("Hello", {0, 5}));
    // The expected layout: two-space indentation, "kind" before "span" in a block, and no newline
    // after the final brace.
    check_eq(write_document_json(doc),
             "{\n"
             "  \"metadata\": {\n"
             "    \"title\": \"Demo\"\n"
             "  },\n"
             "  \"blocks\": [\n"
             "    {\n"
             "      \"kind\": {\n"
             "        \"type\": \"Paragraph\",\n"
             "        \"content\": [\n"
             "          {\n"
             "            \"type\": \"Text\",\n"
             "            \"text\": \"Hello\"\n"
             "          }\n"
             "        ]\n"
             "      },\n"
             "      \"span\": {\n"
             "        \"start\": 0,\n"
             "        \"end\": 5\n"
             "      }\n"
             "    }\n"
             "  ]\n"
             "}",
             "demo document layout");
}

void test_empty_document() {
    // Empty containers are written on one line as {} and [].
    check_eq(write_document_json(Document{}), "{\n  \"metadata\": {},\n  \"blocks\": []\n}",
             "empty document");
}

void test_metadata_byte_order() {
    // Metadata keys are ordered by byte value, so "Zeta" (0x5A) comes before "alpha" (0x61).
    Document doc;
    doc.metadata["alpha"] = "1";
    doc.metadata["Zeta"] = "2";
    std::string json = write_document_json(doc);
    check(json.find("Zeta") < json.find("alpha"), "upper-case keys sort first");
}

void test_media_and_nulls() {
    Figure fig;
    fig.src = "a.png";
    fig.meta.width = 120;
    // Unset optionals such as the id and the caption are written as null. meta lists only the
    // width that was set, and empty pairs are written as {}.
    check_eq(write_block_json(Block(fig, {1, 2})),
             "{\n"
             "  \"kind\": {\n"
             "    \"type\": \"Figure\",\n"
             "    \"attrs\": {\n"
             "      \"id\": null,\n"
             "      \"pairs\": {}\n"
             "    },\n"
             "    \"caption\": null,\n"
             "    \"src\": \"a.png\",\n"
             "    \"meta\": {\n"
             "      \"width\": 120\n"
             "    }\n"
             "  },\n"
             "  \"span\": {\n"
             "    \"start\": 1,\n"
             "    \"end\": 2\n"
             "  }\n"
             "}",
             "figure with width only");
    CodeBlock code;
    code.code = "x";
    std::string json = write_block_json(Block(code, {}));
    // A code block without a language writes "lang": null, not an omitted key.
    check(json.find("\"lang\": null") != std::string::npos, "code block without lang");
}

void test_string_escapes() {
    std::string out;
    append_json_string(out, std::string("a\tb\nc\x01\xc3\xa9\"\\/\x7f\b\f\r", 15));
    check_eq(out, "\"a\\tb\\nc\\u0001\xc3\xa9\\\"\\\\/\x7f\\b\\f\\r\"", "string escapes");
}

void test_duration_forms() {
    struct Case { double value; const char* want; };
    // Integral values keep ".0". 1e15 is spelled out, but 1e16 switches to an exponent. 0.00001
    // stays decimal, while 2.5e-7 takes an exponent with no padding. 0.1+0.2 shows the shortest
    // digits that read back exactly. Infinity and NaN become null.
    const Case cases[] = {
        {30, "30.0"}, {0.25, "0.25"}, {0.00001, "0.00001"}, {0, "0.0"}, {1e16, "1e+16"},
        {2.5e-7, "2.5e-7"}, {1e15, "1000000000000000.0"}, {-1.5, "-1.5"}, {12.5, "12.5"},
        {123456.789, "123456.789"}, {0.1 + 0.2, "0.30000000000000004"}, {1.5e300, "1.5e+300"},
        {std::numeric_limits<double>::infinity(), "null"}, {std::nan(""), "null"},
    };
    for (const Case& c : cases) {
        std::string out;
        append_json_double(out, c.value);
        check_eq(out, c.want, "duration form");
    }
}

void test_error_list_text() {
    std::vector<ParseError> errors = {
        {"say \"hi\"\nnow\t\\ 'q' \xc3\xa9 \xc2\xad \xcc\x81", {0, 0}},
        {"second", {3, 4}},
    };
    check_eq(error_list_text(errors),
             "[ParseError { message: \"say \\\"hi\\\"\\nnow\\t\\\\ 'q' \xc3\xa9 \\u{ad} \\u{301}\", "
             "span: Span { start: 0, end: 0 } }, ParseError { message: \"second\", span: Span "
             "{ start: 3, end: 4 } }]",
             "error list text");
}

void test_attrs_get() {
    Attrs attrs;
    attrs.pairs["id"] = "from-pairs";
    attrs.pairs["level"] = "2";
    // get("id") reads only the id field, so an "id" pair is never returned.
    check(!attrs.get("id").has_value(), "id never read from pairs");
    check(attrs.get("level") == std::optional<std::string_view>("2"), "pair lookup");
    attrs.id = "main";
    check(attrs.get("id") == std::optional<std::string_view>("main"), "id field");
}

// A document of `block` and a paragraph holding `text`.
Document two_block_document(Block block, Inline text) {
    // The given block comes first and the paragraph holding text second; the tests rely on this
    // order.
    Paragraph para;
    para.content.push_back(std::move(text));
    Document doc;
    doc.blocks.push_back(std::move(block));
    doc.blocks.push_back(Block(std::move(para), {}));
    return doc;
}

Document nested_document(int depth) {
    // depth block quotes around a "core" paragraph, and depth emphasis levels around "x". Each
    // level is built by move, so no subtree is copied.
    Block inner = paragraph("core");
    for (int i = 0; i < depth; ++i) {
        BlockQuote quote;
        quote.content.push_back(std::move(inner));
        inner = Block(std::move(quote), {});
    }
    Inline text = Text{"x"};
    for (int i = 0; i < depth; ++i) {
        Emphasis wrapper;  // built by move: an initializer list would copy the subtree
        wrapper.content.push_back(std::move(text));
        text = Inline(std::move(wrapper));
    }
    return two_block_document(std::move(inner), std::move(text));
}

// Every container kind in turn, each holding the next: sections, list items, skill
// blocks, quotes; and links, strong, footnotes, emphasis inside one paragraph.
Document mixed_nested_document(int depth) {
    Block inner = paragraph("core");
    Inline text = Text{"x"};
    // i % 4 cycles through the container kinds. At i=0 the level is a section with a link, at 1 a
    // list item with strong, at 2 a skill block with a footnote, and at 3 a quote with emphasis.
    // Each level moves the previous subtree inside itself.
    for (int i = 0; i < depth; ++i) {
        Blocks children;
        children.push_back(std::move(inner));
        Inlines content;
        content.push_back(std::move(text));
        switch (i % 4) {
            case 0: inner = Block(Section{{}, {}, std::move(children)}, {}); text = Link{std::move(content), "u"}; break;
            case 1: {
                List list;
                // emplace_back returns the new item, whose children then take the subtree.
                list.items.emplace_back().children = std::move(children);
                inner = Block(std::move(list), {});
                text = Strong{std::move(content)};
                break;
            }
            case 2: {
                SkillBlock skill;
                skill.children = std::move(children);
                inner = Block(std::move(skill), {});
                text = Footnote{std::move(content)};
                break;
            }
            default: inner = Block(BlockQuote{std::move(children)}, {}); text = Emphasis{std::move(content)};
        }
    }
    return two_block_document(std::move(inner), std::move(text));
}

// Deep trees are written and torn down without recursion. The pretty layout
// indents every level, so the text grows with the square of the depth: writing is
// checked at 1,000 levels, tearing down at 100,000.
void test_deep_tree() {
    // At 1,000 levels the output grows with the square of the depth, because every level adds
    // indentation.
    on_small_stack([] {
        Document doc = nested_document(1000);
        std::string json = write_document_json(doc);
        check(json.find("\"core\"") != std::string::npos, "deep tree written");
        // The text ends with "\n}" and nothing after it, so every open level was closed.
        check(json.rfind("\n}") == json.size() - 2, "deep tree closed");
    });
    // Here the tree is only built and destroyed. Teardown of 100,000 levels on a 64 KiB stack must
    // not recurse.
    on_small_stack([] { Document doc = nested_document(100000); });
    // The mixed tree makes sure teardown works the same way for every container kind, not only for
    // quotes.
    on_small_stack([] { Document doc = mixed_nested_document(100000); });
}

// The escape of one byte as the writer must produce it, byte by byte.
std::string reference_json_string(const std::string& text) {
    // The expected escape of each byte, following the same rules as test_string_escapes. Bytes
    // from 0x20 up, including 0x7F and high bytes, are copied as they are.
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char b : text) {
        switch (b) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (b < 0x20) out += std::string("\\u00") + hex[b >> 4] + hex[b & 15];
                else out += static_cast<char>(b);
        }
    }
    return out + "\"";
}

// The word-at-a-time scan: a byte that needs an escape at every offset of runs of
// every length, among neighbours that differ from an escape byte only in the top bit
// (0xA2, 0xDC, 0x9F) or sit next to one ('!', '#', '[', ']', ' ', 0x7F).
void test_escape_scan_at_every_offset() {
    // The specials are NUL, backspace, newline, 0x1F (the last control byte), quote and backslash.
    // Each one must be escaped wherever it falls within a word.
    const unsigned char specials[] = {0x00, 0x08, 0x0a, 0x1f, '"', '\\'};
    const unsigned char fillers[] = {'a', 0xa2, 0xdc, 0x9f, 0xff, 0x80, '!', '#', '[', ']', ' ', 0x7f};
    for (unsigned char filler : fillers) {
        for (std::size_t length = 0; length <= 24; ++length) {
            std::string clean(length, static_cast<char>(filler));
            std::string texts[2] = {clean, clean};
            for (std::size_t at = 0; at < length; ++at) {
                for (unsigned char special : specials) {
                    std::string text = clean;
                    text[at] = static_cast<char>(special);
                    std::string out;
                    append_json_string(out, text);
                    // Each result is compared with the reference. CountSink then measures the same
                    // string without writing it, and its size must match.
                    check_eq(out, reference_json_string(text), "escape at an offset");
                    CountSink count;
                    put_json_string(count, text);
                    check(count.size == out.size(), "counted size of an escaped string");
                    // The string is ASCII unless filler bytes of 0x80 or above remain beside the
                    // special. With length 1 the special is the only byte, and every special is
                    // below 0x80.
                    check(count.ascii() == (filler < 0x80 || length == 1), "ASCII flag of a string");
                }
            }
            // The run with no special at all; length 0 covers the empty string.
            std::string out;
            append_json_string(out, clean);
            check_eq(out, reference_json_string(clean), "clean run");
        }
    }
}

// The measured size is the written size, indentation deeper than one copied piece
// included; a buffer of another size is refused without a byte written past its end.
void test_measured_write() {
    on_small_stack([] {
        // 300 levels deep, with metadata holding é, quotes and a newline. The size must therefore
        // count escapes and deep indentation, and the text is not ASCII.
        Document doc = nested_document(300);
        doc.metadata["name"] = "caf\xc3\xa9 \"quoted\"\n";
        std::string want = write_document_json(doc);
        JsonSize size = measure_document_json(doc);
        check(size.bytes == want.size() && !size.ascii, "measured size and ASCII flag");
        // A guard byte '#' sits just past the measured size and must stay untouched.
        std::string buffer(size.bytes + 1, '#');
        check(write_document_json(doc, buffer.data(), size.bytes), "written at the measured size");
        check_eq(buffer.substr(0, size.bytes), want, "written bytes");
        check(buffer.back() == '#', "nothing past the buffer");
        std::string small(size.bytes, '#');
        // The write needs exactly the measured size: one byte fewer or one byte more is refused,
        // and nothing is written past the end.
        check(!write_document_json(doc, small.data(), size.bytes - 1), "a smaller buffer is refused");
        check(small.back() == '#', "nothing past a smaller buffer");
        std::string large(size.bytes + 1, '#');
        check(!write_document_json(doc, large.data(), size.bytes + 1), "a larger buffer is refused");
        // The empty document is reported as ASCII.
        check(measure_document_json(Document{}).ascii, "an ASCII document");
    });
}

template <class Unit>
void check_units(const Document& doc, const char* what) {
    // The reference is the UTF-8 writer's output, decoded to code points.
    std::string utf8 = write_document_json(doc);
    JsonSize size = measure_document_json(doc);
    // chars+1 units are filled with 7, so the last unit is a guard. Writing exactly chars units
    // must leave it as it was.
    std::vector<Unit> units(size.chars + 1, Unit{7});
    check(write_document_units(doc, units.data(), size.chars), what);
    check(units.back() == Unit{7}, "nothing past the characters");
    units.pop_back();
    std::vector<std::uint32_t> want = code_points(utf8);
    check(std::vector<std::uint32_t>(units.begin(), units.end()) == want, what);
    // One unit short of the character count is refused.
    check(!write_document_units(doc, units.data(), size.chars - 1), "fewer characters are refused");
}

// Text that is not ASCII is counted in characters with the unit of its widest one
// (Latin-1 up to U+00FF, UCS-2 up to U+FFFF, UCS-4 above) and written in it.
void test_measured_characters() {
    struct Case { const char* text; int unit; };
    // ÿ (U+00FF) is the widest Latin-1 character, and Ā (U+0100) is the first to need two bytes. €
    // and U+FFFF still fit UCS-2. The emoji lies above U+FFFF and needs four bytes.
    const Case cases[] = {
        {"caf\xc3\xa9 \xc3\xbf", 1}, {"\xc4\x80 and \xc3\xa9", 2}, {"\xe2\x82\xac", 2},
        {"\xef\xbf\xbf", 2}, {"\xf0\x9f\x98\x80 \xc3\xa9 \xe2\x82\xac", 4},
    };
    for (const Case& c : cases) {
        Document doc = nested_document(40);
        // A non-ASCII key and a value ending in a tab and a quote, so escapes sit in the same text
        // as wide characters.
        doc.metadata["k\xc3\xa9y"] = std::string(c.text) + "\t\"";
        // 200 'x' characters come first, so the widest character appears only after a long ASCII
        // run.
        doc.blocks.push_back(paragraph(std::string(200, 'x') + c.text));
        JsonSize size = measure_document_json(doc);
        check(!size.ascii && size.valid_utf8 && size.unit == c.unit, "unit of the widest character");
        check(size.chars == code_points(write_document_json(doc)).size(), "characters counted");
        // Narrower units are tried only when every character fits in them; UCS-4 is always tried.
        if (c.unit == 1) check_units<std::uint8_t>(doc, "Latin-1 units");
        if (c.unit <= 2) check_units<std::uint16_t>(doc, "UCS-2 units");
        check_units<std::uint32_t>(doc, "UCS-4 units");
    }
    Document broken;
    // A three-byte sequence cut after two bytes must clear valid_utf8.
    broken.metadata["cut"] = "\xe2\x82";
    check(!measure_document_json(broken).valid_utf8, "text that is not UTF-8 is told");
}

// A target that grows by exactly what is asked: every growth boundary is crossed.
template <class Unit>
struct TightTarget final : JsonTarget {
    // Backing store of the target; grown counts the calls to grow.
    std::vector<Unit> units;
    int grown = 0;
    explicit TightTarget(TextForm form) : JsonTarget(form) {}
    // Keeps the used units, resizes to exactly used+more and reports that as the capacity. Since
    // it never gives spare room, the writer has to ask again at each point where it runs out.
    void* grow(std::size_t used, std::size_t more, std::size_t& capacity) override {
        check(used <= units.size(), "the written part is kept");
        units.resize(used + more);
        ++grown;
        capacity = units.size();
        return units.data();
    }
};

template <class Unit>
StreamedJson stream(const Document& doc, TextForm form, std::vector<Unit>& out) {
    TightTarget<Unit> target(form);
    // The writer is called in order: the header with the metadata, then each block, then finish.
    // finish returns the unit count and the flags.
    JsonDocumentWriter writer(target);
    writer.header(doc.metadata);
    for (const Block& block : doc.blocks) writer.block(block);
    StreamedJson written = writer.finish();
    // grown > 1 shows that the growth path was crossed more than once.
    check(written.units <= target.units.size() && target.grown > 1, "streamed into a growing target");
    // Only the written units are copied out; the rest of the target is unused.
    out.assign(target.units.begin(), target.units.begin() + static_cast<std::ptrdiff_t>(written.units));
    return written;
}

// A document written as its pieces arrive is the text of the whole document, in each
// form; the widest character is reported, wherever it comes (here last).
void test_streamed_document() {
    struct Case { const char* text; std::uint32_t max_char; };
    // max_char is the ceiling of the widest character's form, not the character itself: é gives
    // 0xFF, € gives 0xFFFF and the emoji gives 0x10FFFF. The UCS-4 check expects the writer to
    // report these ceilings.
    const Case cases[] = {{"plain", 0x7F}, {"caf\xc3\xa9", 0xFF}, {"\xe2\x82\xac", 0xFFFF},
                          {"\xf0\x9f\x98\x80", 0x10FFFF}};
    for (const Case& c : cases) {
        on_small_stack([&] {
            Document doc = nested_document(300);
            doc.metadata["name"] = "\"quoted\"\n";
            for (int i = 0; i < 20; ++i) doc.blocks.push_back(paragraph(std::string(i * 7, 'x') + "\t"));
            // The widest character comes last, after the 300-level tree and the 20 paragraphs, so
            // it is found late.
            doc.blocks.push_back(paragraph(c.text));
            std::string utf8 = write_document_json(doc);
            std::vector<char> bytes;
            StreamedJson written = stream(doc, TextForm::Utf8, bytes);
            check_eq(std::string(bytes.begin(), bytes.end()), utf8, "streamed UTF-8");
            check(written.ascii == (c.max_char == 0x7F) && written.well_formed, "UTF-8 flags");
            std::vector<std::uint32_t> want = code_points(utf8);
            std::vector<std::uint32_t> wide;
            written = stream(doc, TextForm::Ucs4, wide);
            check(wide == want && written.max_char == c.max_char && written.well_formed, "streamed UCS-4");
            // A writer stopped by a character too wide for its form tells the form it needs.
            auto stops_for_it = [&](const StreamedJson& w, std::uint32_t form_max) {
                if (c.max_char <= form_max) return !w.too_wide;
                return w.too_wide && text_form_of(w.max_char) == text_form_of(c.max_char);
            };
            std::vector<std::uint16_t> ucs2;
            check(stops_for_it(stream(doc, TextForm::Ucs2, ucs2), 0xFFFF), "too wide for UCS-2");
            if (c.max_char <= 0xFFFF) check(std::vector<std::uint32_t>(ucs2.begin(), ucs2.end()) == want, "UCS-2");
            std::vector<std::uint8_t> latin1;
            check(stops_for_it(stream(doc, TextForm::Latin1, latin1), 0xFF), "too wide for Latin-1");
            // bytes is reused for ASCII, and its content is compared only when the text really is
            // all ASCII.
            check(stops_for_it(stream(doc, TextForm::Ascii, bytes), 0x7F), "beyond ASCII");
            if (c.max_char == 0x7F) check_eq(std::string(bytes.begin(), bytes.end()), utf8, "streamed ASCII");
        });
    }
    // A truncated sequence, a lone continuation byte, an overlong 0xC0 form, a broken
    // continuation, and a five-byte lead. Each must clear well_formed.
    const char* malformed[] = {"\xe2\x82", "\x82 x", "\xc0\xaf", "\xe2x\xac", "\xf8\x80\x80\x80\x80"};
    for (const char* text : malformed) {
        Document doc;
        doc.blocks.push_back(paragraph(text));
        std::vector<std::uint32_t> wide;
        check(!stream(doc, TextForm::Ucs4, wide).well_formed, "malformed UTF-8 is told");
    }
    // The form of a source follows its largest lead byte: 0xC3 gives Latin-1, 0xC4 and 0xEF give
    // UCS-2, and 0xF0 gives UCS-4.
    check(text_form("ascii") == TextForm::Ascii && text_form("\xc3\xbf") == TextForm::Latin1 &&
              text_form("\xc4\x80") == TextForm::Ucs2 && text_form("\xef\xbf\xbf") == TextForm::Ucs2 &&
              text_form("a\xf0\x9f\x98\x80") == TextForm::Ucs4,
          "the form of a source follows its largest lead byte");
}

// A string written into wide units on its own (the one-pass writer, 16 bytes a piece),
// on a target that grows by exactly what is asked: every piece boundary and growth.
template <class Unit>
std::vector<std::uint32_t> wide_string(const std::string& text, TextForm form, unsigned& bad) {
    // GrowSink writes through the tight target. base to at spans the written units, and bad counts
    // malformed input.
    TightTarget<Unit> target(form);
    GrowSink<Unit> sink(target);
    put_json_string(sink, text);
    bad = sink.bad;
    return std::vector<std::uint32_t>(sink.base, sink.at);
}

// An escape, a character of each length, or a quote at every offset of clean runs
// around the 16-byte pieces, in each unit it fits; a character cut short, at the end
// or before an escape, is told.
void test_wide_string_at_every_offset() {
    // The cases are control bytes, escapes, one character of each UTF-8 length, DEL, and U+0080
    // followed by a tab, so a wide character sits right next to an escape.
    const char* specials[] = {"\x01", "\n", "\"", "\\", "\x1f", "\xc3\xa9", "\xe2\x82\xac",
                              "\xf0\x9f\x98\x80", "\x7f", "\xc2\x80\t"};
    for (const char* special : specials) {
        std::uint32_t widest = 0;
        for (std::uint32_t c : code_points(special)) widest = std::max(widest, c);
        for (std::size_t length = 0; length <= 40; ++length) {
            for (std::size_t at = 0; at <= length; ++at) {
                // at 'a' characters, the special, then length-at 'z' characters, sliding the
                // special across the 16-byte piece boundaries.
                std::string text = std::string(at, 'a') + special + std::string(length - at, 'z');
                std::string utf8;
                append_json_string(utf8, text);
                std::vector<std::uint32_t> want = code_points(utf8);
                unsigned bad = 0;
                check(wide_string<std::uint32_t>(text, TextForm::Ucs4, bad) == want && !bad, "UCS-4 string");
                if (widest <= 0xFFFF)
                    check(wide_string<std::uint16_t>(text, TextForm::Ucs2, bad) == want && !bad, "UCS-2 string");
                if (widest <= 0xFF)
                    check(wide_string<std::uint8_t>(text, TextForm::Latin1, bad) == want && !bad, "Latin-1 string");
            }
        }
    }
    std::string escapes(100, '\x01');
    std::string utf8;
    append_json_string(utf8, escapes);
    unsigned bad = 0;
    check(wide_string<std::uint16_t>(escapes, TextForm::Ucs2, bad) == code_points(utf8), "a run of escapes");
    // A three-byte character cut at the end, a four-byte one cut after 'x', a cut just before a
    // quote that needs escaping, and a lone lead byte right after a full 16-byte piece.
    for (const char* cut : {"\xe2\x82", "x\xf0\x9f\x98", "\xe2\x82\"", "0123456789abcdef\xc3"}) {
        bad = 0;
        wide_string<std::uint32_t>(cut, TextForm::Ucs4, bad);
        check(bad != 0, "a character cut short is told");
    }
}

void test_trim_and_lower() {
    // Unicode white space is trimmed from both ends: the em space U+2003, the no-break space
    // U+00A0, the ASCII space and CR.
    check(trim("\xe2\x80\x83 x \xc2\xa0\r") == "x", "unicode trim");
    // One end printable ASCII, the other white space of either kind.
    check(trim("x\xc2\xa0") == "x" && trim("\xe3\x80\x80x") == "x" && trim("\tx") == "x" &&
              trim("x\n") == "x",
          "trim with one clean end");
    // trim_start touches only the left end and trim_end only the right.
    check(trim_start("x \xc2\xa0") == "x \xc2\xa0" && trim_end(" x") == " x", "one end trimmed only");
    // DEL is neither white space nor blank. A line separator U+2028 counts as blank, and so does
    // the empty string.
    check(trim("\x7f") == "\x7f" && !is_blank("\x7f") && is_blank(" \t\xe2\x80\xa8") && is_blank(""),
          "blank and not blank");
    // Greek capitals are lowered, and the capital sigma at the end of the word becomes the final
    // form ς, not σ.
    check(to_lower("\xce\x9f\xce\x94\xce\x9f\xce\xa3") == "\xce\xbf\xce\xb4\xce\xbf\xcf\x82",
          "final sigma");
    check(to_lower("ABC") == "abc", "ascii lower");
    // é and '_' count as word characters, and the space does not.
    check(is_word_char(U'\u00e9') && is_word_char(U'_') && !is_word_char(U' '), "word chars");
}

}  // namespace

// Test groups defined in the other test files; main runs each of them after the core tests.
void run_markdown_tests();  // test_markdown.cpp
void run_analysis_tests();  // test_analysis.cpp
void run_audit_tests();     // test_audit.cpp
void run_skill_tests();     // test_skill.cpp
void run_ed25519_tests();   // test_ed25519.cpp
void run_json_written_form_tests();  // test_json_written_form.cpp
void run_api_tests();       // test_api.cpp
void run_extract_tests();   // test_extract.cpp
void run_cursor_tests();    // test_cursor.cpp
void run_depth_bound_tests();  // test_depth_bound.cpp
void run_byte_scan_tests();    // test_byte_scan.cpp
void run_inline_list_tests();  // test_inline_list.cpp
void run_html_stream_tests();  // test_html_stream.cpp

// All groups run in one process. check only counts failures, so every test runs even after one
// fails.
int main() {
    test_demo_layout();
    test_empty_document();
    test_metadata_byte_order();
    test_media_and_nulls();
    test_string_escapes();
    test_duration_forms();
    test_error_list_text();
    test_attrs_get();
    test_deep_tree();
    test_escape_scan_at_every_offset();
    test_measured_write();
    test_measured_characters();
    test_streamed_document();
    test_wide_string_at_every_offset();
    test_trim_and_lower();
    run_markdown_tests();
    run_analysis_tests();
    run_audit_tests();
    run_skill_tests();
    run_ed25519_tests();
    run_json_written_form_tests();
    run_api_tests();
    run_extract_tests();
    run_cursor_tests();
    run_depth_bound_tests();
    run_byte_scan_tests();
    run_inline_list_tests();
    run_html_stream_tests();
    // Exit status 1 whenever any check failed; otherwise the pass line is printed and 0 returned.
    if (int failures = kwo_test::failure_count()) {
        std::fprintf(stderr, "%d failure(s)\n", failures);
        return 1;
    }
    std::puts("core tests passed");
    return 0;
}
