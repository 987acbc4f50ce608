// Media attributes of figures, audio and video, converted into MediaMeta.
#include <charconv>
#include <cmath>
#include <limits>

#include "block.hpp"

namespace kwo_parser {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != lower[i]) return false;
    }
    return true;
}

// An optional "+" and digits only, up to 4294967295.
std::optional<std::uint32_t> parse_dimension(std::string_view text) {
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (!is_digit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::size_t skip_digits(std::string_view text, std::size_t pos) {
    while (pos < text.size() && is_digit(text[pos])) ++pos;
    return pos;
}

// Digits with an optional fraction (at least one digit in all), then an optional
// exponent: the whole text must be that.
bool is_decimal_number(std::string_view text) {
    std::size_t pos = skip_digits(text, 0);
    std::size_t digits = pos;
    if (pos < text.size() && text[pos] == '.') {
        std::size_t after = skip_digits(text, pos + 1);
        digits += after - pos - 1;
        pos = after;
    }
    if (digits == 0) return false;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        std::size_t after = skip_digits(text, pos);
        if (after == pos) return false;
        pos = after;
    }
    return pos == text.size();
}

// The exponent of a decimal number's "e" part, saturated far beyond any double.
std::int64_t decimal_exponent(std::string_view digits) {
    bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    std::int64_t exponent = 0;
    for (char c : digits) exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 1'000'000'000);
    return negative ? -exponent : exponent;
}

// For a number out of a double's range: whether it is too large (rather than too
// small), that is whether its leading significant digit stands at or above the units.
bool overflows(std::string_view text) {
    std::size_t e = text.find_first_of("eE");
    std::string_view mantissa = text.substr(0, e);
    std::int64_t exponent = e == std::string_view::npos ? 0 : decimal_exponent(text.substr(e + 1));
    auto point = static_cast<std::int64_t>(std::min(mantissa.find('.'), mantissa.size()));
    auto lead = static_cast<std::int64_t>(mantissa.find_first_of("123456789"));
    std::int64_t place = lead < point ? point - lead - 1 : point - lead;
    return place + exponent >= 0;
}

// Decimal notation with optional sign, fraction and exponent, or "inf", "infinity",
// "nan" in any letter case.
std::optional<double> parse_duration(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    double sign = negative ? -1.0 : 1.0;
    if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity")) {
        return sign * std::numeric_limits<double>::infinity();
    }
    if (equals_ignoring_case(text, "nan")) return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
    if (!is_decimal_number(text)) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        value = overflows(text) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return sign * value;
}

std::optional<std::string> take_pair(kwo_core::Attrs& attrs, const char* key) {
    auto it = attrs.pairs.find(key);
    if (it == attrs.pairs.end()) return std::nullopt;
    std::string value = std::move(it->second);
    attrs.pairs.erase(it);
    return value;
}

}  // namespace

kwo_core::MediaMeta extract_media_meta(kwo_core::Attrs& attrs) {
    kwo_core::MediaMeta meta;
    meta.alt = take_pair(attrs, "alt");
    if (auto width = take_pair(attrs, "width")) meta.width = parse_dimension(*width);
    if (auto height = take_pair(attrs, "height")) meta.height = parse_dimension(*height);
    if (auto duration = take_pair(attrs, "duration")) meta.duration = parse_duration(*duration);
    meta.mime = take_pair(attrs, "mime");
    meta.poster = take_pair(attrs, "poster");
    return meta;
}

}  // namespace kwo_parser
