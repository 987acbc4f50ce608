/*
 * Turns JSON text into a Document of a string map and a list of blocks, each block a kind and a
 * span of two offsets. read_document_json first tries json::read_written_form, a one-pass reader
 * for the writer's own layout, and falls back to read_document_json_full when that returns false.
 * The full path runs IrReader over a json::Cursor: each record is read as an object with members
 * in any order or as an array of values in field order. The block kind's "type" is read in place
 * while its other members are buffered as json::Value for json::Decoder. The cursor keeps only the
 * first error, which error_text turns into a message with line and column.
 */
#include "json_reader.hpp"

#include <array>

#include "json_decode.hpp"
#include "json_syntax.hpp"
#include "json_written_form.hpp"
#include "type_table.hpp"

namespace kwo_core {

namespace {

using json::Cursor;
using json::Value;

constexpr const char* kEofValue = "EOF while parsing a value";

// Reads the document, its blocks and their spans straight from the text, so that their
// failures stand where they happen. A block's kind is buffered whole and then decoded;
// its failures stand where the enclosing block's reading stopped.
class IrReader {
public:
    // decoder_ is built from cursor_, which works only because cursor_ is declared first and
    // members are initialized in declaration order.
    explicit IrReader(std::string_view text) : cursor_(text), decoder_(cursor_) {}

    // After the top-level record, only whitespace may remain: skip_space returns a non-negative
    // byte while any text is left. For example, `{"metadata":{},"blocks":[]} x` fails with
    // "trailing characters" at the x.
    bool document(Document& doc) {
        static constexpr std::string_view kNames[] = {"metadata", "blocks"};
        // The index follows kNames: 0 reads metadata and 1 reads blocks.
        bool ok = record("struct Document", kNames, [&](std::size_t i) {
            return i == 0 ? string_map(doc.metadata) : blocks(doc.blocks);
        });
        if (ok && cursor_.skip_space() >= 0) return cursor_.fail_peek("trailing characters");
        return ok;
    }

    // Meaningful only after document has returned false, since the text is built from the cursor's
    // recorded error.
    std::string error_text() const { return cursor_.error_text(); }

private:
    // A record as an object (members in any order) or as an array of member values.
    template <std::size_t N, class ReadField>
    bool record(std::string_view expecting, const std::string_view (&names)[N], ReadField&& read_field) {
        // A negative byte means the text has ended where the record should start.
        int c = cursor_.skip_space();
        if (c < 0) return cursor_.fail_peek(kEofValue);
        if (c != '{' && c != '[') return cursor_.fail_invalid_type(expecting);
        // enter counts nesting and fails at the depth limit before the bracket is eaten; leave
        // below undoes it on every path.
        if (!cursor_.enter()) return false;
        cursor_.eat();
        bool ok;
        if (c == '{') {
            ok = record_members(names, read_field);
            // Passing ok lets end_object consume the closing brace without replacing an earlier
            // failure with a message about the closing bracket.
            ok = cursor_.end_object(ok);
        } else {
            ok = record_elements(expecting, N, read_field);
            ok = cursor_.end_array(ok);
        }
        cursor_.leave();
        // Duplicate and missing field errors are raised with fail_later, and this gives them the
        // position where the record's reading stopped.
        cursor_.settle_position();
        return ok;
    }

    template <std::size_t N, class ReadField>
    bool record_members(const std::string_view (&names)[N], ReadField& read_field) {
        // seen marks each named field once it is read. Keys not in names are skipped whole with
        // skip_value, so unknown members are accepted and ignored.
        std::array<bool, N> seen{};
        bool first = true;
        for (;;) {
            bool done = false;
            std::string key;
            if (!cursor_.next_key(first, done, key)) return false;
            if (done) break;
            int i = json::find_name(names, key);
            if (i < 0) {
                if (!cursor_.read_colon() || !cursor_.skip_value()) return false;
                continue;
            }
            // The duplicate is caught before its value is read, so the first value stays and the
            // error is positioned later by record.
            if (seen[i]) return cursor_.fail_later("duplicate field `" + key + "`");
            seen[i] = true;
            if (!cursor_.read_colon() || !read_field(static_cast<std::size_t>(i))) return false;
        }
        // Checked only after the closing brace, and the first absent field in names order is
        // reported. For example, `{"span":{...}}` read as a Block gives "missing field `kind`".
        for (std::size_t i = 0; i < N; ++i)
            if (!seen[i]) return cursor_.fail_later("missing field `" + std::string(names[i]) + "`");
        return true;
    }

    // Reads exactly count elements by position. With fewer, `[{...}]` read as a Block gives
    // "invalid length 1, expected struct Block with 2 elements". Extra elements are left to
    // end_array, which reports trailing characters.
    template <class ReadField>
    bool record_elements(std::string_view expecting, std::size_t count, ReadField& read_field) {
        bool first = true;
        for (std::size_t i = 0; i < count; ++i) {
            bool done = false;
            if (!cursor_.next_element(first, done)) return false;
            if (done)
                return cursor_.fail_later("invalid length " + std::to_string(i) + ", expected " +
                                          std::string(expecting) + " with " + std::to_string(count) +
                                          " elements");
            if (!read_field(i)) return false;
        }
        return true;
    }

    // A JSON object of string values only; when a key repeats, insert_or_assign keeps the last
    // value.
    bool string_map(StringMap& out) {
        int c = cursor_.skip_space();
        if (c < 0) return cursor_.fail_peek(kEofValue);
        if (c != '{') return cursor_.fail_invalid_type("a map");
        if (!cursor_.enter()) return false;
        cursor_.eat();
        bool ok = true, first = true;
        for (;;) {
            bool done = false;
            std::string key, value;
            // Stops on a bad key, a missing colon or a non-string value. end_object(false) then
            // only eats a '}' if one follows, so the first error stands.
            if (!cursor_.next_key(first, done, key) || (!done && (!cursor_.read_colon() || !string(value)))) {
                ok = false;
                break;
            }
            if (done) break;
            out.insert_or_assign(std::move(key), std::move(value));
        }
        ok = cursor_.end_object(ok);
        cursor_.leave();
        return ok;
    }

    // The opening quote is eaten here, and read_string_body consumes everything through the
    // closing quote.
    bool string(std::string& out) {
        int c = cursor_.skip_space();
        if (c < 0) return cursor_.fail_peek(kEofValue);
        if (c != '"') return cursor_.fail_invalid_type("a string");
        cursor_.eat();
        return cursor_.read_string_body(out);
    }

    bool blocks(Blocks& out) {
        int c = cursor_.skip_space();
        if (c < 0) return cursor_.fail_peek(kEofValue);
        if (c != '[') return cursor_.fail_invalid_type("a sequence");
        if (!cursor_.enter()) return false;
        cursor_.eat();
        bool ok = true, first = true;
        for (;;) {
            bool done = false;
            if (!cursor_.next_element(first, done)) {
                ok = false;
                break;
            }
            if (done) break;
            // Each block is default-constructed in place and then filled. On failure the partial
            // block stays in out, but the caller drops the whole Document.
            out.emplace_back();
            if (!block(out.back())) {
                ok = false;
                break;
            }
        }
        ok = cursor_.end_array(ok);
        cursor_.leave();
        // Places any unpositioned failure left from the last block, such as one from the kind's
        // decoding, where the list's reading stopped.
        cursor_.settle_position();
        return ok;
    }

    bool block(Block& out) {
        static constexpr std::string_view kNames[] = {"kind", "span"};
        return record("struct Block", kNames, [&](std::size_t i) {
            return i == 0 ? block_kind(out.kind) : span(out.span);
        });
    }

    bool span(Span& out) {
        static constexpr std::string_view kNames[] = {"start", "end"};
        // One reader serves both ends; the field index picks the target, with 0 for start and 1
        // for end.
        return record("struct Span", kNames, [&](std::size_t i) { return offset(i == 0 ? out.start : out.end); });
    }

    bool offset(std::uint64_t& out) {
        int c = cursor_.skip_space();
        if (c < 0) return cursor_.fail_peek(kEofValue);
        // Checked before read_number so that strings, brackets and literals get an "invalid type"
        // message naming what was found.
        if (c != '-' && (c < '0' || c > '9')) return cursor_.fail_invalid_type("usize");
        Value number;
        if (!cursor_.read_number(number)) return false;
        // Only non-negative integers that fit in 64 bits are accepted. Text such as 1e2 or 1.0
        // comes back as a Float and is refused.
        if (number.kind == Value::UInt) {
            out = number.uint;
            return true;
        }
        // A negative integer is the right type with a wrong value, as in "invalid value: integer
        // `-3`, expected usize". A float such as 1.5 gives "invalid type: floating point `1.5`,
        // expected usize". The error is placed just past the number.
        std::string reason = number.kind == Value::Int ? "invalid value: " : "invalid type: ";
        json::append_unexpected(reason, number);
        reason.append(", expected usize");
        return cursor_.fail_here(std::move(reason));
    }

    // The block kind: its "type" is read in place, its other members are buffered and
    // decoded once the whole object has been read.
    bool block_kind(BlockKind& out) {
        int c = cursor_.skip_space();
        if (c < 0) return cursor_.fail_peek(kEofValue);
        if (c != '{' && c != '[') return cursor_.fail_invalid_type("internally tagged enum BlockKind");
        if (!cursor_.enter()) return false;
        cursor_.eat();
        // -1 until "type" is found; it then holds the index into kBlockKindNames.
        int variant = -1;
        Value rest;
        // In the object form "type" may appear anywhere among the members. In the array form it
        // must be the first element.
        bool ok = c == '{' ? kind_members(variant, rest) : kind_elements(variant, rest);
        ok = c == '{' ? cursor_.end_object(ok) : cursor_.end_array(ok);
        cursor_.leave();
        // On a syntax failure the decoder is not reached, so the position is fixed here, where
        // reading stopped.
        if (!ok) {
            cursor_.settle_position();
            return false;
        }
        return decoder_.block_kind(variant, std::move(rest), out);
    }

    bool kind_members(int& variant, Value& rest) {
        // rest keeps every member other than "type", in text order and with repeats, for the
        // decoder to interpret.
        rest.kind = Value::Object;
        bool first = true;
        for (;;) {
            bool done = false;
            std::string key;
            if (!cursor_.next_key(first, done, key)) return false;
            if (done) break;
            if (key == "type") {
                if (variant >= 0) return cursor_.fail_later("duplicate field `type`");
                if (!cursor_.read_colon() || !variant_name(variant)) return false;
                continue;
            }
            if (!cursor_.read_colon()) return false;
            rest.members.emplace_back(std::move(key), Value{});
            if (!cursor_.read_value(rest.members.back().second)) return false;
        }
        // Reached after the closing brace, so an object without "type" is refused only once it is
        // fully read.
        return variant >= 0 || cursor_.fail_later("missing field `type`");
    }

    // An empty array is refused as lacking `type`. Elements after the name are buffered in order
    // into rest.items.
    bool kind_elements(int& variant, Value& rest) {
        rest.kind = Value::Array;
        bool first = true, done = false;
        if (!cursor_.next_element(first, done)) return false;
        if (done) return cursor_.fail_later("missing field `type`");
        if (!variant_name(variant)) return false;
        for (;;) {
            if (!cursor_.next_element(first, done)) return false;
            // The closing ']' is left for end_array in block_kind to eat.
            if (done) return true;
            rest.items.emplace_back();
            if (!cursor_.read_value(rest.items.back())) return false;
        }
    }

    // A variant name read in place: an unknown one is reported right after it.
    bool variant_name(int& variant) {
        int c = cursor_.skip_space();
        if (c < 0) return cursor_.fail_peek(kEofValue);
        if (c != '"') return cursor_.fail_invalid_type("variant identifier");
        cursor_.eat();
        std::string name;
        if (!cursor_.read_string_body(name)) return false;
        // find_name returns the name's index in kBlockKindNames, or a negative number when it is
        // absent.
        variant = json::find_name(kBlockKindNames, name);
        // fail_here is positioned just past the closing quote of the unknown name.
        return variant >= 0 || cursor_.fail_here(json::unknown_variant(name, kBlockKindNames));
    }

    // cursor_ holds the position, the nesting depth and the first error for every read in this
    // class.
    Cursor cursor_;
    json::Decoder decoder_;
};

}  // namespace

Result<Document, std::string> read_document_json(std::string_view text) {
    // Text in the writer's own form is read in one pass with nothing buffered; any other
    // text, and every error, is the full reader's.
    Document doc;
    if (json::read_written_form(text, doc)) return Result<Document, std::string>::ok(std::move(doc));
    // Drops whatever the one-pass reader filled in before it gave up.
    doc = Document{};
    return read_document_json_full(text);
}

Result<Document, std::string> read_document_json_full(std::string_view text) {
    IrReader reader(text);
    Document doc;
    if (!reader.document(doc)) return Result<Document, std::string>::err(reader.error_text());
    return Result<Document, std::string>::ok(std::move(doc));
}

}  // namespace kwo_core
