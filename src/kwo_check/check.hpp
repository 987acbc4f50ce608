#pragma once
// `check`: the structural lint checks and the rules of this subsystem as positioned
// findings, in the text the author gave, with inline suppressions and configuration
// applied.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../kwo_core/json_out.hpp"
#include "../kwo_core/result.hpp"
#include "../kwo_core/span.hpp"
#include "config.hpp"
#include "rules.hpp"

namespace kwo_check {

enum class InputFormat { Kwo, SkillMd, Markdown, Html, JsonIr };

// "kwo", "skill-md", "markdown", "html", "json".
std::optional<InputFormat> find_input_format(std::string_view name);
// The valid names, for messages: "kwo, skill-md, markdown, html, json".
std::string_view input_format_list();

struct Finding {
    Rule rule;
    Severity severity;
    std::string message;
    kwo_core::Span span;  // byte offsets in the text given
};

struct CheckOptions {
    const Config* config = nullptr;  // none: every rule at its default severity
    std::string file;                // the path per-file ignores are matched against
};

// The findings, sorted by position; the error is "Invalid JSON IR: ..." for JSON input
// that does not decode. Never fails on other input.
kwo_core::Result<std::vector<Finding>, std::string> check_text(std::string_view text, InputFormat format,
                                                             const CheckOptions& options = {});

// 1-based line and column (columns count characters); the end is just past the finding.
struct Position {
    std::size_t line = 1, column = 1, end_line = 1, end_column = 1;
};

// What a column counts: bytes, UTF-16 code units (two for a character past U+FFFF)
// or characters.
enum class ColumnUnit { Utf8, Utf16, Utf32 };

// "utf-8", "utf-16", "utf-32" (the names editors use).
std::optional<ColumnUnit> find_column_unit(std::string_view name);

// Line and column of byte offsets in one text.
class LineMap {
public:
    explicit LineMap(std::string_view text);
    Position position(kwo_core::Span span) const;
    std::pair<std::size_t, std::size_t> at(std::uint64_t offset) const;  // line, column
    // The same with the column in `unit`s (both 1-based).
    std::pair<std::size_t, std::size_t> at(std::uint64_t offset, ColumnUnit unit) const;
    std::size_t line_of(std::uint64_t offset) const;
    // The end of the line holding `offset`, before its line feed and carriage return.
    std::uint64_t line_end(std::uint64_t offset) const;

private:
    // Characters and UTF-16 units before every kStride-th byte of the text, so that a
    // column is counted from the nearest mark: any number of lookups on one long line
    // stays linear. Counted at the first column asked for.
    static constexpr std::size_t kStride = 256;
    struct Counts {
        std::uint64_t characters = 0, utf16 = 0;
    };
    Counts counts_before(std::uint64_t offset) const;
    std::string_view text_;
    std::vector<std::uint64_t> starts_;
    mutable std::vector<Counts> marks_;
};

// The members "line", "column", "end_line", "end_column" of an object being written.
void write_position(kwo_core::JsonOut& json, const Position& position);

// The findings as the pretty JSON array `check` returns: rule, severity, message,
// line, column, end_line, end_column.
std::string findings_json(std::string_view text, const std::vector<Finding>& findings);

}  // namespace kwo_check
