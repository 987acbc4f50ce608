#pragma once
// Interprets buffered JSON values as parts of the document tree. A block kind is read
// whole before its members are looked at, so its failures carry no position of their
// own: the reader of the enclosing block places them.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "ast.hpp"
#include "json_syntax.hpp"

namespace kwo_core::json {

// Index of `name` among `names`, or -1.
int find_name(std::span<const std::string_view> names, std::string_view name);
// "unknown variant `{name}`, expected one of `A`, `B`, ..."
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);

class Decoder {
public:
    explicit Decoder(Cursor& cursor) : cursor_(cursor) {}

    // A block kind given its variant index and its other members (an object without
    // "type", or an array of the values after the type).
    bool block_kind(int variant, Value&& rest, BlockKind& out);
    // A variant name from a "type" member or an enumeration value.
    bool variant_name(Value&& value, std::span<const std::string_view> names, int& out);

private:
    struct Field {
        std::string_view name;
        bool optional;
    };
    template <class DecodeField>
    bool record(Value&& value, std::string_view expecting, std::span<const Field> fields,
                DecodeField&& decode_field);
    template <class T, class DecodeItem>
    bool sequence(Value&& value, std::vector<T>& out, DecodeItem&& decode_item);
    bool tagged(Value&& value, std::string_view expecting, std::span<const std::string_view> names,
                int& variant, Value& rest);

    bool block(Value&& value, Block& out);
    bool blocks(Value&& value, Blocks& out);
    bool span(Value&& value, Span& out);
    bool inline_node(Value&& value, Inline& out);
    bool inline_variant(int variant, Value&& rest, Inline& out);
    bool inlines(Value&& value, Inlines& out);
    bool optional_inlines(Value&& value, std::optional<Inlines>& out);
    bool attrs(Value&& value, Attrs& out);
    bool media_meta(Value&& value, MediaMeta& out);
    bool list_item(Value&& value, ListItem& out);
    bool row(Value&& value, Row& out);
    bool rows(Value&& value, std::vector<Row>& out);
    template <class Media>
    bool media(std::string_view expecting, Value&& rest, Media& out);
    template <class Enum>
    bool enumeration(Value&& value, std::span<const std::string_view> names, Enum& out);

    bool string(Value&& value, std::string& out);
    bool optional_string(Value&& value, std::optional<std::string>& out);
    bool boolean(Value&& value, bool& out);
    bool offset(Value&& value, std::uint64_t& out);
    bool dimension(Value&& value, std::optional<std::uint32_t>& out);
    bool duration(Value&& value, std::optional<double>& out);
    bool string_map(Value&& value, StringMap& out);

    bool invalid_type(const Value& found, std::string_view expected);
    bool invalid_integer(const Value& found, std::string_view expected);

    Cursor& cursor_;
};

}  // namespace kwo_core::json
