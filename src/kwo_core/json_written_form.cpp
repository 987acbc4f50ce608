/*
 * Reads back into a Document only the exact JSON the IR writer produces: each object's members in
 * the writer's fixed order, keys without escapes, and integers without sign, leading zero,
 * fraction or exponent. Reading is one recursive descent over a single Cursor, where each method
 * consumes its value or returns false at the first byte outside that form, leaving such text to
 * the full reader. Blocks and inlines are objects tagged by a leading "type" member whose name
 * picks the variant. On false the Document may already hold what was read so far, since elements
 * are appended before they are read.
 */
#include "json_written_form.hpp"

#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "json_decode.hpp"
#include "json_syntax.hpp"
#include "type_table.hpp"

namespace kwo_core::json {

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Every read returns false at the first thing outside the written form. The cursor
// counts nesting as the full reader does, so nothing deeper than it takes gets through.
class WrittenFormReader {
public:
    explicit WrittenFormReader(std::string_view text) : cursor_(text) {}

    bool document(Document& out) {
        Members members;
        // The text must be this one object: anything but white space after its closing brace fails
        // the read.
        return open('{') && key(members, "metadata") && map(out.metadata) &&
               key(members, "blocks") && blocks(out.blocks) && close_object() &&
               cursor_.skip_space() < 0;
    }

private:
    // The members of one object, read in order.
    struct Members {
        bool first = true;
    };

    bool open(int bracket) {
        // The depth check comes before the bracket is eaten, as enter() expects, so nesting deeper
        // than the full reader allows fails here too.
        if (cursor_.skip_space() != bracket || !cursor_.enter()) return false;
        cursor_.eat();
        return true;
    }
    bool close_object() {
        cursor_.leave();
        return cursor_.end_object(true);
    }
    bool close_array() {
        cursor_.leave();
        return cursor_.end_array(true);
    }

    // The next member is `name`, written as it is (no escapes), and its colon.
    bool key(Members& members, std::string_view name) {
        int c = cursor_.skip_space();
        // The first member takes no comma; every later member needs one before its key.
        if (members.first) {
            members.first = false;
        } else {
            if (c != ',') return false;
            cursor_.eat();
            c = cursor_.skip_space();
        }
        if (c != '"') return false;
        cursor_.eat();
        // take_key_text compares raw bytes up to the closing quote, so a key written with an
        // escape fails even though it would decode to the same name.
        return cursor_.take_key_text(name) && cursor_.read_colon();
    }

    // Calls `item` for each element of an array, after the bracket is opened.
    template <class Item>
    bool elements(Item&& item) {
        if (!open('[')) return false;
        // next_element handles the comma between elements and reports done at the closing bracket,
        // which close_array then consumes.
        for (bool first = true;;) {
            bool done = false;
            if (!cursor_.next_element(first, done)) return false;
            if (done) break;
            if (!item()) return false;
        }
        return close_array();
    }

    // ---- scalars ------------------------------------------------------------------

    bool string(std::string& out) {
        if (cursor_.skip_space() != '"') return false;
        cursor_.eat();
        return cursor_.read_string_body(out);
    }

    bool is_null() {
        if (cursor_.skip_space() != 'n') return false;
        cursor_.eat();
        return cursor_.read_ident("ull");
    }

    bool optional_string(std::optional<std::string>& out) {
        // A null leaves out untouched; any other value must be a string, which is stored in out.
        if (cursor_.skip_space() == 'n') return is_null();
        return string(out.emplace());
    }

    bool boolean(bool& out) {
        int c = cursor_.skip_space();
        if (c != 't' && c != 'f') return false;
        cursor_.eat();
        // out is set from the first letter before the remaining letters are checked; on failure
        // the whole read returns false anyway.
        out = c == 't';
        return cursor_.read_ident(out ? "rue" : "alse");
    }

    // A plain unsigned integer of at most 19 digits (so it cannot overflow); any sign,
    // fraction or exponent is left to the full reader.
    bool unsigned_number(std::uint64_t& out) {
        int c = cursor_.skip_space();
        if (!is_digit(c)) return false;
        std::uint64_t value = 0;
        int digits = 0;
        // Later digits come from peek rather than skip_space, so white space ends the number.
        for (; is_digit(c); c = cursor_.peek()) {
            // Nineteen digits stay below 2^64 (about 1.8e19), so the value cannot wrap. The second
            // test rejects a leading zero: in "05" the second digit arrives while value is still
            // 0, whereas "0" alone and "10" both pass.
            if (++digits > 19 || (digits == 2 && value == 0)) return false;
            value = value * 10 + static_cast<unsigned>(c - '0');
            cursor_.eat();
        }
        // A number that continues as a float is outside this form. Any other following byte is
        // left for the caller's next check.
        if (c == '.' || c == 'e' || c == 'E') return false;
        out = value;
        return true;
    }

    bool name_index(std::span<const std::string_view> names, int& out) {
        name_.clear();
        if (!string(name_)) return false;
        // find_name gives a negative index for a name not in the list, which fails the read.
        out = find_name(names, name_);
        return out >= 0;
    }

    template <class Enum>
    bool enumeration(std::span<const std::string_view> names, Enum& out) {
        int index;
        if (!name_index(names, index)) return false;
        // The index is cast directly, so the order of names must match the order of the
        // enumeration's values.
        out = static_cast<Enum>(index);
        return true;
    }

    bool map(StringMap& out) {
        if (!open('{')) return false;
        for (bool first = true;;) {
            bool done = false;
            std::string name, value;
            if (!cursor_.next_key(first, done, name)) return false;
            if (done) break;
            if (!cursor_.read_colon() || !string(value)) return false;
            // Map values must be strings. insert_or_assign lets a repeated key keep its last
            // value.
            out.insert_or_assign(std::move(name), std::move(value));
        }
        return close_object();
    }

    // ---- shared parts of blocks ---------------------------------------------------------

    bool attrs(Members& members, Attrs& out) {
        Members inner;
        // attrs is always an object holding id (a string or null) and then pairs, under an "attrs"
        // member of the enclosing object.
        return key(members, "attrs") && open('{') && key(inner, "id") && optional_string(out.id) &&
               key(inner, "pairs") && map(out.pairs) && close_object();
    }

    bool optional_inlines(std::optional<Inlines>& out) {
        if (cursor_.skip_space() == 'n') return is_null();
        return inlines(out.emplace());
    }

    bool row(Row& out) {
        return elements([&] { return inlines(out.emplace_back()); });
    }

    // The media metadata: each member at most once, in the writer's order.
    bool media_meta(MediaMeta& out) {
        static constexpr std::string_view kNames[] = {"alt", "width", "height", "duration", "mime", "poster"};
        if (!open('{')) return false;
        int last = -1;
        for (bool first = true;;) {
            bool done = false;
            key_.clear();
            if (!cursor_.next_key(first, done, key_)) return false;
            if (done) break;
            int i = find_name(kNames, key_);
            // Requiring a strictly larger index rejects repeats, members out of order and unknown
            // names, since those give a negative index. Members may still be left out, and their
            // optionals stay empty. For example, alt then height passes, while height then width
            // fails.
            if (i <= last || !cursor_.read_colon()) return false;
            last = i;
            bool ok;
            switch (i) {
                case 0: ok = string(out.alt.emplace()); break;
                case 1: ok = dimension(out.width); break;
                case 2: ok = dimension(out.height); break;
                case 3: ok = duration(out.duration); break;
                case 4: ok = string(out.mime.emplace()); break;
                default: ok = string(out.poster.emplace()); break;
            }
            if (!ok) return false;
        }
        return close_object();
    }

    bool dimension(std::optional<std::uint32_t>& out) {
        std::uint64_t value;
        // Values above 4294967295 fail instead of being cut to 32 bits.
        if (!unsigned_number(value) || value > std::numeric_limits<std::uint32_t>::max()) return false;
        out = static_cast<std::uint32_t>(value);
        return true;
    }

    bool duration(std::optional<double>& out) {
        int c = cursor_.skip_space();
        if (c != '-' && !is_digit(c)) return false;
        Value number;
        if (!cursor_.read_number(number)) return false;
        // Unlike a dimension, a duration may be negative or fractional; every numeric kind is
        // widened to double.
        switch (number.kind) {
            case Value::UInt: out = static_cast<double>(number.uint); return true;
            case Value::Int: out = static_cast<double>(number.sint); return true;
            case Value::Float: out = number.real; return true;
            default: return false;
        }
    }

    template <class Media>
    bool media(Members& members, Media& out) {
        // Figure, audio and video share this layout: attrs, caption (inlines or null), src, then
        // the meta object.
        return attrs(members, out.attrs) && key(members, "caption") && optional_inlines(out.caption) &&
               key(members, "src") && string(out.src) && key(members, "meta") && media_meta(out.meta);
    }

    // ---- blocks ---------------------------------------------------------------------------

    bool blocks(Blocks& out) {
        return elements([&] { return block(out.emplace_back()); });
    }

    bool block(Block& out) {
        Members members, span;
        // The span object closes first and then the block object; span start and end must both be
        // plain unsigned integers.
        return open('{') && key(members, "kind") && block_kind(out.kind) && key(members, "span") &&
               open('{') && key(span, "start") && unsigned_number(out.span.start) && key(span, "end") &&
               unsigned_number(out.span.end) && close_object() && close_object();
    }

    // An object whose first member, "type", names the variant; `fields` reads the rest.
    template <class Fields>
    bool tagged(std::span<const std::string_view> names, Fields&& fields) {
        Members m;
        int variant;
        // name_index already rejects unknown type names, so fields only ever sees an index into
        // names.
        if (!open('{') || !key(m, "type") || !name_index(names, variant)) return false;
        return fields(variant, m) && close_object();
    }

    bool block_kind(BlockKind& out) {
        return tagged(kBlockKindNames, [&](int variant, Members& m) { return block_fields(variant, m, out); });
    }

    bool block_fields(int variant, Members& m, BlockKind& out) {
        // Case numbers follow the order of kBlockKindNames. Any index past 11 becomes
        // ThematicBreak, which reads no further members.
        switch (variant) {
            case 0: {
                Section& s = out.emplace<Section>();
                return attrs(m, s.attrs) && key(m, "title") && inlines(s.title) && key(m, "children") &&
                       blocks(s.children);
            }
            case 1: return key(m, "content") && inlines(out.emplace<Paragraph>().content);
            case 2: {
                SemanticBlock& s = out.emplace<SemanticBlock>();
                return key(m, "block_type") && enumeration(kSemanticBlockTypeNames, s.block_type) &&
                       attrs(m, s.attrs) && key(m, "title") && optional_inlines(s.title) &&
                       key(m, "content") && inlines(s.content);
            }
            case 3: {
                Callout& c = out.emplace<Callout>();
                return key(m, "callout_type") && enumeration(kCalloutTypeNames, c.callout_type) &&
                       attrs(m, c.attrs) && key(m, "content") && inlines(c.content);
            }
            case 4: {
                Table& t = out.emplace<Table>();
                return attrs(m, t.attrs) && key(m, "caption") && optional_inlines(t.caption) &&
                       key(m, "headers") && row(t.headers) && key(m, "rows") &&
                       elements([&] { return row(t.rows.emplace_back()); });
            }
            case 5: return media(m, out.emplace<Figure>());
            case 6: return media(m, out.emplace<Audio>());
            case 7: return media(m, out.emplace<Video>());
            case 8: {
                CodeBlock& c = out.emplace<CodeBlock>();
                // Code blocks put lang before attrs, unlike the other kinds, and the text must
                // follow that order.
                return key(m, "lang") && optional_string(c.lang) && attrs(m, c.attrs) && key(m, "code") &&
                       string(c.code);
            }
            case 9: return key(m, "content") && blocks(out.emplace<BlockQuote>().content);
            case 10: {
                List& l = out.emplace<List>();
                return key(m, "ordered") && boolean(l.ordered) && key(m, "items") &&
                       elements([&] { return list_item(l.items.emplace_back()); });
            }
            case 11: {
                SkillBlock& s = out.emplace<SkillBlock>();
                return key(m, "skill_type") && enumeration(kSkillBlockTypeNames, s.skill_type) &&
                       attrs(m, s.attrs) && key(m, "title") && optional_inlines(s.title) &&
                       key(m, "content") && inlines(s.content) && key(m, "children") &&
                       blocks(s.children);
            }
            default: out.emplace<ThematicBreak>(); return true;
        }
    }

    bool list_item(ListItem& out) {
        Members m;
        // A list item is a plain object with no type tag: content, then children.
        return open('{') && key(m, "content") && inlines(out.content) && key(m, "children") &&
               blocks(out.children) && close_object();
    }

    // ---- inlines ----------------------------------------------------------------------------

    bool inlines(Inlines& out) {
        return elements([&] { return inline_node(out.emplace_back()); });
    }

    bool inline_node(Inline& out) {
        return tagged(kInlineNames, [&](int variant, Members& m) { return inline_fields(variant, m, out); });
    }

    bool inline_fields(int variant, Members& m, Inline& out) {
        // As with blocks, case numbers follow kInlineNames. SoftBreak and HardBreak read no
        // members, and any index past 8 becomes HardBreak.
        switch (variant) {
            case 0: return key(m, "text") && string(out.emplace<Text>().text);
            case 1: return key(m, "content") && inlines(out.emplace<Emphasis>().content);
            case 2: return key(m, "content") && inlines(out.emplace<Strong>().content);
            case 3: return key(m, "code") && string(out.emplace<InlineCode>().code);
            case 4: {
                Link& l = out.emplace<Link>();
                return key(m, "text") && inlines(l.text) && key(m, "url") && string(l.url);
            }
            case 5: {
                Image& i = out.emplace<Image>();
                return key(m, "alt") && string(i.alt) && key(m, "src") && string(i.src);
            }
            case 6: return key(m, "target") && string(out.emplace<Reference>().target);
            case 7: return key(m, "content") && inlines(out.emplace<Footnote>().content);
            case 8: out.emplace<SoftBreak>(); return true;
            default: out.emplace<HardBreak>(); return true;
        }
    }

    Cursor cursor_;
    // Both buffers are cleared before each read and reused, so reading names does not build a new
    // string each time.
    std::string key_;   // the last member name read
    std::string name_;  // the last variant name read
};

}  // namespace

bool read_written_form(std::string_view text, Document& out) {
    // Each call builds a fresh reader, and so a fresh cursor at the start of the text with no
    // depth or error carried over.
    return WrittenFormReader(text).document(out);
}

}  // namespace kwo_core::json
