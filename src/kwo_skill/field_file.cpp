#include "field_file.hpp"

namespace kwo_skill {

namespace {

// The next line of `rest` without its ending; `rest` moves past it.
std::string_view take_line(std::string_view& rest) {
    auto lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

}  // namespace

std::string_view first_line(std::string_view text) { return take_line(text); }

kwo_core::Result<std::vector<std::string_view>, std::string> read_fields(
    std::string_view text, std::span<const std::string_view> names) {
    using R = kwo_core::Result<std::vector<std::string_view>, std::string>;
    std::string_view rest = text;
    take_line(rest);  // the header, checked by the caller
    std::vector<std::string_view> values;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string number = std::to_string(i + 2);
        if (rest.empty()) return R::err("line " + number + " is missing");
        std::string_view line = take_line(rest);
        const std::string prefix = std::string(names[i]) + ": ";
        if (!line.starts_with(prefix))
            return R::err("line " + number + " should start with '" + prefix + "'");
        values.push_back(line.substr(prefix.size()));
    }
    // Empty lines an editor may add at the end are fine; anything else is not.
    if (rest.find_first_not_of("\r\n") != std::string_view::npos)
        return R::err("text after the last field");
    return R::ok(std::move(values));
}

void write_field(std::string& out, std::string_view name, std::string_view value) {
    out += name;
    out += ": ";
    out += value;
    out += '\n';
}

}  // namespace kwo_skill
