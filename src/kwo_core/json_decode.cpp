/*
 * Turns buffered JSON values into the document tree: blocks, inlines, attributes, media metadata
 * and scalars, moving strings out of the values instead of copying them. Three shape helpers carry
 * the structure. record reads a struct written as an object or as a positional array, and sequence
 * reads an array into a vector. tagged splits the "type" member from the rest, so block_kind or
 * inline_variant can pick the alternative by its index in a names table. A failure is reported
 * once, through the cursor's fail_later, and every caller that sees a false result returns at
 * once, so decoding stops at the first failure.
 */
#include "json_decode.hpp"

#include "type_table.hpp"

#include <array>
#include <limits>

namespace kwo_core::json {

namespace {

// Pluralizes a count for length messages: 1 gives "1 element", 2 gives "2 elements".
std::string element_count(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " element" : " elements");
}

}  // namespace

// Linear search in which the first equal name wins. -1 means absent, which variant_name turns into
// an unknown-variant failure.
int find_name(std::span<const std::string_view> names, std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

// For name "x" and names a, b, the message reads: unknown variant `x`, expected one of `a`, `b`.
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
    std::string out = "unknown variant `";
    out.append(name);
    out.append("`, expected one of ");
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out.append(", ");
        out.push_back('`');
        out.append(names[i]);
        out.push_back('`');
    }
    return out;
}

// ---- shapes -------------------------------------------------------------------------------

// A record is an object with members in any order (unknown ones skipped, none twice,
// required ones present) or an array of its member values in declaration order.
template <class DecodeField>
bool Decoder::record(Value&& value, std::string_view expecting, std::span<const Field> fields,
                     DecodeField&& decode_field) {
    // In object form, members are decoded in the object's order, not the fields' order, each
    // handed to decode_field with its field index. seen has room for eight fields, more than any
    // field list here uses.
    if (value.kind == Value::Object) {
        std::array<bool, 8> seen{};
        for (auto& [key, member] : value.members) {
            std::size_t i = 0;
            while (i < fields.size() && fields[i].name != key) ++i;
            // Unknown keys are skipped without being decoded, so their values are never checked.
            if (i == fields.size()) continue;
            // A duplicate fails even after its first copy decoded, whose value is by then already
            // written into the output.
            if (seen[i]) return cursor_.fail_later("duplicate field `" + key + "`");
            seen[i] = true;
            if (!decode_field(i, std::move(member))) return false;
        }
        // Absence is checked only after all members are read, so a bad member is reported before a
        // missing one. The first missing required field in declaration order is named, and an
        // absent optional field leaves its output as it was.
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (!seen[i] && !fields[i].optional)
                return cursor_.fail_later("missing field `" + std::string(fields[i].name) + "`");
        return true;
    }
    // The array form is positional, so optional fields must still be present, as null. A Span
    // given as [3] fails with "invalid length 1, expected struct Span with 2 elements".
    if (value.kind == Value::Array) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i == value.items.size())
                return cursor_.fail_later("invalid length " + std::to_string(i) + ", expected " +
                                          std::string(expecting) + " with " +
                                          element_count(fields.size()));
            if (!decode_field(i, std::move(value.items[i]))) return false;
        }
        // Extra elements are reported only after every field has decoded: [1, 2, 3] for a Span
        // gives "invalid length 3, expected 2 elements in sequence".
        if (value.items.size() > fields.size())
            return cursor_.fail_later("invalid length " + std::to_string(value.items.size()) +
                                      ", expected " + element_count(fields.size()) + " in sequence");
        return true;
    }
    // Any other kind fails with the struct's name, e.g. a string for a Span gives "invalid type:
    // ..., expected struct Span".
    return invalid_type(value, expecting);
}

template <class T, class DecodeItem>
bool Decoder::sequence(Value&& value, std::vector<T>& out, DecodeItem&& decode_item) {
    // Each element is default-constructed in place and decoded into out.back(). On failure the
    // half-filled element stays in out and the remaining items are not read.
    if (value.kind != Value::Array) return invalid_type(value, "a sequence");
    out.reserve(value.items.size());
    for (auto& item : value.items) {
        out.emplace_back();
        if (!decode_item(std::move(item), out.back())) return false;
    }
    return true;
}

// An internally tagged union: the "type" member names the variant, the other members
// (or the array elements after the type) are the variant's fields.
bool Decoder::tagged(Value&& value, std::string_view expecting,
                     std::span<const std::string_view> names, int& variant, Value& rest) {
    // variant starts at -1 so that a second "type" member can be told apart from the first and an
    // absent one reported.
    variant = -1;
    if (value.kind == Value::Object) {
        rest.kind = Value::Object;
        // Every other member keeps its order in rest, whether it came before or after "type".
        for (auto& [key, member] : value.members) {
            if (key != "type") {
                rest.members.emplace_back(std::move(key), std::move(member));
                continue;
            }
            if (variant >= 0) return cursor_.fail_later("duplicate field `type`");
            if (!variant_name(std::move(member), names, variant)) return false;
        }
        return variant >= 0 || cursor_.fail_later("missing field `type`");
    }
    if (value.kind == Value::Array) {
        // The array form puts the type first: [name, a, b] takes the variant from name and leaves
        // rest as the array [a, b]. An empty array has no type.
        if (value.items.empty()) return cursor_.fail_later("missing field `type`");
        if (!variant_name(std::move(value.items.front()), names, variant)) return false;
        rest.kind = Value::Array;
        for (std::size_t i = 1; i < value.items.size(); ++i) rest.items.push_back(std::move(value.items[i]));
        return true;
    }
    return invalid_type(value, expecting);
}

bool Decoder::variant_name(Value&& value, std::span<const std::string_view> names, int& out) {
    // Serves both the "type" of a tagged value and enumeration values, so both reject non-strings
    // and report unknown names with the full list of names.
    if (value.kind != Value::String) return invalid_type(value, "variant identifier");
    out = find_name(names, value.text);
    return out >= 0 || cursor_.fail_later(unknown_variant(value.text, names));
}

// ---- blocks -------------------------------------------------------------------------------

bool Decoder::block(Value&& value, Block& out) {
    // Both members are required. The kind member is split by tagged and decoded by block_kind into
    // out.kind, and span may come before or after it in the object.
    static constexpr Field kFields[] = {{"kind", false}, {"span", false}};
    return record(std::move(value), "struct Block", kFields, [&](std::size_t i, Value&& v) {
        if (i == 1) return span(std::move(v), out.span);
        int variant;
        Value rest;
        return tagged(std::move(v), "internally tagged enum BlockKind", kBlockKindNames, variant, rest) &&
               block_kind(variant, std::move(rest), out.kind);
    });
}

bool Decoder::blocks(Value&& value, Blocks& out) {
    return sequence(std::move(value), out, [&](Value&& v, Block& b) { return block(std::move(v), b); });
}

bool Decoder::span(Value&& value, Span& out) {
    static constexpr Field kFields[] = {{"start", false}, {"end", false}};
    // Field index 0 is start and 1 is end; both must be unsigned integers.
    return record(std::move(value), "struct Span", kFields, [&](std::size_t i, Value&& v) {
        return offset(std::move(v), i == 0 ? out.start : out.end);
    });
}

template <class Media>
bool Decoder::media(std::string_view expecting, Value&& rest, Media& m) {
    // Figure, Audio and Video share these four members. Only caption may be absent, and expecting
    // names the variant in messages.
    static constexpr Field kFields[] = {{"attrs", false}, {"caption", true}, {"src", false}, {"meta", false}};
    return record(std::move(rest), expecting, kFields, [&](std::size_t i, Value&& v) {
        switch (i) {
            case 0: return attrs(std::move(v), m.attrs);
            case 1: return optional_inlines(std::move(v), m.caption);
            case 2: return string(std::move(v), m.src);
            default: return media_meta(std::move(v), m.meta);
        }
    });
}

// Case n decodes the n-th name of kBlockKindNames, the table tagged matched against. Each case
// emplaces its alternative first and decodes into it, so on failure out holds a partly filled
// alternative.
bool Decoder::block_kind(int variant, Value&& rest, BlockKind& out) {
    switch (variant) {
        case 0: {
            static constexpr Field kFields[] = {{"attrs", false}, {"title", false}, {"children", false}};
            Section& s = out.emplace<Section>();
            return record(std::move(rest), "struct variant BlockKind::Section", kFields,
                          [&](std::size_t i, Value&& v) {
                              if (i == 0) return attrs(std::move(v), s.attrs);
                              if (i == 1) return inlines(std::move(v), s.title);
                              return blocks(std::move(v), s.children);
                          });
        }
        case 1: {
            static constexpr Field kFields[] = {{"content", false}};
            Paragraph& p = out.emplace<Paragraph>();
            return record(std::move(rest), "struct variant BlockKind::Paragraph", kFields,
                          [&](std::size_t, Value&& v) { return inlines(std::move(v), p.content); });
        }
        case 2: {
            static constexpr Field kFields[] = {
                {"block_type", false}, {"attrs", false}, {"title", true}, {"content", false}};
            SemanticBlock& s = out.emplace<SemanticBlock>();
            return record(std::move(rest), "struct variant BlockKind::SemanticBlock", kFields,
                          [&](std::size_t i, Value&& v) {
                              if (i == 0) return enumeration(std::move(v), kSemanticBlockTypeNames, s.block_type);
                              if (i == 1) return attrs(std::move(v), s.attrs);
                              if (i == 2) return optional_inlines(std::move(v), s.title);
                              return inlines(std::move(v), s.content);
                          });
        }
        case 3: {
            static constexpr Field kFields[] = {{"callout_type", false}, {"attrs", false}, {"content", false}};
            Callout& c = out.emplace<Callout>();
            return record(std::move(rest), "struct variant BlockKind::Callout", kFields,
                          [&](std::size_t i, Value&& v) {
                              if (i == 0) return enumeration(std::move(v), kCalloutTypeNames, c.callout_type);
                              if (i == 1) return attrs(std::move(v), c.attrs);
                              return inlines(std::move(v), c.content);
                          });
        }
        case 4: {
            static constexpr Field kFields[] = {
                {"attrs", false}, {"caption", true}, {"headers", false}, {"rows", false}};
            Table& t = out.emplace<Table>();
            return record(std::move(rest), "struct variant BlockKind::Table", kFields,
                          [&](std::size_t i, Value&& v) {
                              if (i == 0) return attrs(std::move(v), t.attrs);
                              if (i == 1) return optional_inlines(std::move(v), t.caption);
                              if (i == 2) return row(std::move(v), t.headers);
                              return rows(std::move(v), t.rows);
                          });
        }
        // The three media kinds differ only in the name used in messages.
        case 5: return media("struct variant BlockKind::Figure", std::move(rest), out.emplace<Figure>());
        case 6: return media("struct variant BlockKind::Audio", std::move(rest), out.emplace<Audio>());
        case 7: return media("struct variant BlockKind::Video", std::move(rest), out.emplace<Video>());
        case 8: {
            static constexpr Field kFields[] = {{"lang", true}, {"attrs", false}, {"code", false}};
            CodeBlock& c = out.emplace<CodeBlock>();
            return record(std::move(rest), "struct variant BlockKind::CodeBlock", kFields,
                          [&](std::size_t i, Value&& v) {
                              if (i == 0) return optional_string(std::move(v), c.lang);
                              if (i == 1) return attrs(std::move(v), c.attrs);
                              return string(std::move(v), c.code);
                          });
        }
        case 9: {
            static constexpr Field kFields[] = {{"content", false}};
            BlockQuote& q = out.emplace<BlockQuote>();
            return record(std::move(rest), "struct variant BlockKind::BlockQuote", kFields,
                          [&](std::size_t, Value&& v) { return blocks(std::move(v), q.content); });
        }
        case 10: {
            static constexpr Field kFields[] = {{"ordered", false}, {"items", false}};
            List& l = out.emplace<List>();
            return record(std::move(rest), "struct variant BlockKind::List", kFields,
                          [&](std::size_t i, Value&& v) {
                              if (i == 0) return boolean(std::move(v), l.ordered);
                              // Each item is a record of its own, read by list_item.
                              return sequence(std::move(v), l.items, [&](Value&& item, ListItem& li) {
                                  return list_item(std::move(item), li);
                              });
                          });
        }
        case 11: {
            static constexpr Field kFields[] = {{"skill_type", false}, {"attrs", false}, {"title", true},
                                                {"content", false}, {"children", false}};
            SkillBlock& s = out.emplace<SkillBlock>();
            return record(std::move(rest), "struct variant BlockKind::SkillBlock", kFields,
                          [&](std::size_t i, Value&& v) {
                              switch (i) {
                                  case 0: return enumeration(std::move(v), kSkillBlockTypeNames, s.skill_type);
                                  case 1: return attrs(std::move(v), s.attrs);
                                  case 2: return optional_inlines(std::move(v), s.title);
                                  case 3: return inlines(std::move(v), s.content);
                                  default: return blocks(std::move(v), s.children);
                              }
                          });
        }
        // Any index above 11 lands here and emplaces ThematicBreak, which has no members. An
        // object form passes whatever members it has, since unknown ones are skipped, while an
        // array form must be empty.
        default:
            out.emplace<ThematicBreak>();
            return record(std::move(rest), "struct variant BlockKind::ThematicBreak", {},
                          [](std::size_t, Value&&) { return true; });
    }
}

bool Decoder::list_item(Value&& value, ListItem& out) {
    // Both members are required: content holds the item's inlines and children its nested blocks.
    static constexpr Field kFields[] = {{"content", false}, {"children", false}};
    return record(std::move(value), "struct ListItem", kFields, [&](std::size_t i, Value&& v) {
        return i == 0 ? inlines(std::move(v), out.content) : blocks(std::move(v), out.children);
    });
}

bool Decoder::row(Value&& value, Row& out) {
    // A row is an array of cells, and each cell is an inline list.
    return sequence(std::move(value), out, [&](Value&& v, Cell& c) { return inlines(std::move(v), c); });
}

bool Decoder::rows(Value&& value, std::vector<Row>& out) {
    return sequence(std::move(value), out, [&](Value&& v, Row& r) { return row(std::move(v), r); });
}

bool Decoder::attrs(Value&& value, Attrs& out) {
    // id may be null or absent; pairs must be an object whose values are all strings.
    static constexpr Field kFields[] = {{"id", true}, {"pairs", false}};
    return record(std::move(value), "struct Attrs", kFields, [&](std::size_t i, Value&& v) {
        return i == 0 ? optional_string(std::move(v), out.id) : string_map(std::move(v), out.pairs);
    });
}

bool Decoder::media_meta(Value&& value, MediaMeta& out) {
    // Every member is optional, so {} decodes to empty metadata, while the array form still needs
    // all six values.
    static constexpr Field kFields[] = {{"alt", true}, {"width", true}, {"height", true},
                                        {"duration", true}, {"mime", true}, {"poster", true}};
    return record(std::move(value), "struct MediaMeta", kFields, [&](std::size_t i, Value&& v) {
        switch (i) {
            case 0: return optional_string(std::move(v), out.alt);
            case 1: return dimension(std::move(v), out.width);
            case 2: return dimension(std::move(v), out.height);
            case 3: return duration(std::move(v), out.duration);
            case 4: return optional_string(std::move(v), out.mime);
            default: return optional_string(std::move(v), out.poster);
        }
    });
}

template <class Enum>
bool Decoder::enumeration(Value&& value, std::span<const std::string_view> names, Enum& out) {
    int index;
    if (!variant_name(std::move(value), names, index)) return false;
    // Enum's values must follow the order of names, since the index from find_name is cast
    // straight to it.
    out = static_cast<Enum>(index);
    return true;
}

// ---- inlines ------------------------------------------------------------------------------

bool Decoder::inline_node(Value&& value, Inline& out) {
    int variant;
    Value rest;
    return tagged(std::move(value), "internally tagged enum Inline", kInlineNames, variant, rest) &&
           inline_variant(variant, std::move(rest), out);
}

bool Decoder::inlines(Value&& value, Inlines& out) {
    return sequence(std::move(value), out, [&](Value&& v, Inline& n) { return inline_node(std::move(v), n); });
}

bool Decoder::optional_inlines(Value&& value, std::optional<Inlines>& out) {
    // null keeps out as it was. Any other value emplaces a fresh list, replacing an earlier one,
    // and decodes into it.
    if (value.kind == Value::Null) return true;
    return inlines(std::move(value), out.emplace());
}

bool Decoder::inline_variant(int variant, Value&& rest, Inline& out) {
    static constexpr std::string_view kExpecting[] = {
        "struct variant Inline::Text", "struct variant Inline::Emphasis", "struct variant Inline::Strong",
        "struct variant Inline::InlineCode", "struct variant Inline::Link", "struct variant Inline::Image",
        "struct variant Inline::Reference", "struct variant Inline::Footnote",
        "struct variant Inline::SoftBreak", "struct variant Inline::HardBreak"};
    // variant must be below ten, the size of kExpecting, since it indexes the table unchecked.
    std::string_view expecting = kExpecting[variant];
    static constexpr Field kContent[] = {{"content", false}};
    // The helpers capture rest by reference and move it. Each case calls at most one of them, so
    // rest is consumed once.
    auto nested = [&](Inlines& content) {
        return record(std::move(rest), expecting, kContent,
                      [&](std::size_t, Value&& v) { return inlines(std::move(v), content); });
    };
    auto one_string = [&](std::string_view name, std::string& text) {
        // The field list is built at run time because its one name differs by variant.
        const Field fields[] = {{name, false}};
        return record(std::move(rest), expecting, fields,
                      [&](std::size_t, Value&& v) { return string(std::move(v), text); });
    };
    switch (variant) {
        case 0: return one_string("text", out.emplace<Text>().text);
        case 1: return nested(out.emplace<Emphasis>().content);
        case 2: return nested(out.emplace<Strong>().content);
        case 3: return one_string("code", out.emplace<InlineCode>().code);
        case 4: {
            static constexpr Field kFields[] = {{"text", false}, {"url", false}};
            Link& l = out.emplace<Link>();
            return record(std::move(rest), expecting, kFields, [&](std::size_t i, Value&& v) {
                return i == 0 ? inlines(std::move(v), l.text) : string(std::move(v), l.url);
            });
        }
        case 5: {
            static constexpr Field kFields[] = {{"alt", false}, {"src", false}};
            Image& im = out.emplace<Image>();
            return record(std::move(rest), expecting, kFields, [&](std::size_t i, Value&& v) {
                return string(std::move(v), i == 0 ? im.alt : im.src);
            });
        }
        case 6: return one_string("target", out.emplace<Reference>().target);
        case 7: return nested(out.emplace<Footnote>().content);
        case 8:
            out.emplace<SoftBreak>();
            // Breaks have no members: the empty field list accepts any object but only an empty
            // array.
            return record(std::move(rest), expecting, {}, [](std::size_t, Value&&) { return true; });
        default:
            out.emplace<HardBreak>();
            return record(std::move(rest), expecting, {}, [](std::size_t, Value&&) { return true; });
    }
}

// ---- scalars ------------------------------------------------------------------------------

bool Decoder::invalid_type(const Value& found, std::string_view expected) {
    // Gives "invalid type: <found>, expected <expected>" for a value of the wrong JSON kind.
    std::string reason = "invalid type: ";
    append_unexpected(reason, found);
    reason.append(", expected ");
    reason.append(expected);
    return cursor_.fail_later(std::move(reason));
}

bool Decoder::invalid_integer(const Value& found, std::string_view expected) {
    // Same form as invalid_type but says "invalid value": the value is an integer whose sign or
    // size is wrong.
    std::string reason = "invalid value: ";
    append_unexpected(reason, found);
    reason.append(", expected ");
    reason.append(expected);
    return cursor_.fail_later(std::move(reason));
}

bool Decoder::string(Value&& value, std::string& out) {
    if (value.kind != Value::String) return invalid_type(value, "a string");
    // The text is moved out of the value, which is consumed.
    out = std::move(value.text);
    return true;
}

bool Decoder::optional_string(Value&& value, std::optional<std::string>& out) {
    // null leaves out unchanged, so a field given as null and one left out decode the same.
    if (value.kind == Value::Null) return true;
    return string(std::move(value), out.emplace());
}

bool Decoder::boolean(Value&& value, bool& out) {
    if (value.kind != Value::Bool) return invalid_type(value, "a boolean");
    out = value.boolean;
    return true;
}

bool Decoder::offset(Value&& value, std::uint64_t& out) {
    if (value.kind == Value::UInt) {
        out = value.uint;
        return true;
    }
    // A signed integer is taken as out of range, so -1 gives "invalid value: ..., expected usize",
    // while a string or 1.5 gives "invalid type".
    if (value.kind == Value::Int) return invalid_integer(value, "usize");
    return invalid_type(value, "usize");
}

bool Decoder::dimension(Value&& value, std::optional<std::uint32_t>& out) {
    if (value.kind == Value::Null) return true;
    // Accepts unsigned values up to 4294967295. 5000000000 or a signed integer gives "invalid
    // value: ..., expected u32", and any other kind gives "invalid type".
    if (value.kind == Value::UInt && value.uint <= std::numeric_limits<std::uint32_t>::max()) {
        out = static_cast<std::uint32_t>(value.uint);
        return true;
    }
    if (value.kind == Value::UInt || value.kind == Value::Int) return invalid_integer(value, "u32");
    return invalid_type(value, "u32");
}

bool Decoder::duration(Value&& value, std::optional<double>& out) {
    // Any JSON number becomes a double; an unsigned integer above 2^53 may lose its low digits in
    // the conversion.
    switch (value.kind) {
        case Value::Null: return true;
        case Value::UInt: out = static_cast<double>(value.uint); return true;
        case Value::Int: out = static_cast<double>(value.sint); return true;
        case Value::Float: out = value.real; return true;
        default: return invalid_type(value, "f64");
    }
}

bool Decoder::string_map(Value&& value, StringMap& out) {
    if (value.kind != Value::Object) return invalid_type(value, "a map");
    for (auto& [key, member] : value.members) {
        std::string text;
        // Every value must be a string. The first that isn't ends the map, with the entries before
        // it already inserted.
        if (!string(std::move(member), text)) return false;
        // insert_or_assign lets a later duplicate key replace an earlier one: {"a": "1", "a": "2"}
        // gives a = 2.
        out.insert_or_assign(std::move(key), std::move(text));
    }
    return true;
}

}  // namespace kwo_core::json
