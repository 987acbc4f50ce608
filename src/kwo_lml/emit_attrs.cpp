// Attributes and media metadata in the bracket modes and in the aggressive mode.
#include <charconv>
#include <cmath>

#include "emit_mode.hpp"
#include "../kwo_core/decimal.hpp"

namespace kwo_lml {

using namespace kwo_core;

namespace {

bool needs_quotes(std::string_view value) {
    return value.empty() || value.find_first_of(" \"]") != std::string_view::npos;
}

}  // namespace

void emit_attr_value(std::string& out, std::string_view value) {
    // Quotes inside a quoted value stay as they are: LML is read by models, not parsed.
    if (!needs_quotes(value)) {
        out += value;
        return;
    }
    out += '"';
    out += value;
    out += '"';
}

void emit_attr_pair(std::string& out, std::string_view key, std::string_view value) {
    out += key;
    out += '=';
    emit_attr_value(out, value);
}

void emit_attrs(std::string& out, const Attrs& attrs) {
    if (attrs.id) {
        out += ' ';
        emit_attr_pair(out, "id", *attrs.id);
    }
    for (const auto& [key, value] : attrs.pairs) {
        out += ' ';
        emit_attr_pair(out, key, value);
    }
}

void append_decimal(std::string& out, std::uint64_t value) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void append_duration(std::string& out, double seconds) {
    // The shortest digits that read back as the same number, laid out in plain decimal
    // (never an exponent): 1e300 is a 1 and 300 zeros, not the double's exact value.
    // A number that is not finite (the source syntax accepts "inf" and "nan") is named.
    if (std::isnan(seconds)) {
        out += "NaN";
        return;
    }
    if (std::isinf(seconds)) {
        out += seconds < 0 ? "-inf" : "inf";
        return;
    }
    kwo_core::append_plain_decimal(out, kwo_core::shortest_decimal(seconds), false);
}

void emit_media_meta_attrs(std::string& out, const MediaMeta& meta) {
    if (meta.alt) {
        out += ' ';
        emit_attr_pair(out, "alt", *meta.alt);
    }
    if (meta.width) {
        out += " width=";
        append_decimal(out, *meta.width);
    }
    if (meta.height) {
        out += " height=";
        append_decimal(out, *meta.height);
    }
    if (meta.duration) {
        out += " duration=";
        append_duration(out, *meta.duration);
    }
    if (meta.mime) {
        out += ' ';
        emit_attr_pair(out, "mime", *meta.mime);
    }
    if (meta.poster) {
        out += ' ';
        emit_attr_pair(out, "poster", *meta.poster);
    }
}

void emit_attrs_aggressive(std::string& out, const Attrs& attrs) {
    if (!attrs.id && attrs.pairs.empty()) return;
    out += '(';
    bool first = true;
    if (attrs.id) {
        out += "id=";
        out += *attrs.id;
        first = false;
    }
    for (const auto& [key, value] : attrs.pairs) {
        if (!first) out += ", ";
        first = false;
        out += key;
        out += '=';
        out += value;
    }
    out += ')';
}

void emit_media_meta_aggressive(std::string& out, const MediaMeta& meta) {
    // The media type is left out: the address usually tells it.
    if (meta.alt) {
        out += ", alt=";
        emit_attr_value(out, *meta.alt);
    }
    if (meta.width) {
        out += ", w=";
        append_decimal(out, *meta.width);
    }
    if (meta.height) {
        out += ", h=";
        append_decimal(out, *meta.height);
    }
    if (meta.duration) {
        out += ", dur=";
        append_duration(out, *meta.duration);
    }
    if (meta.poster) {
        out += ", poster=";
        emit_attr_value(out, *meta.poster);
    }
}

}  // namespace kwo_lml
