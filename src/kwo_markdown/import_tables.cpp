#include "import_tables.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kwo_markdown::importer {

namespace {

struct Line {
    std::size_t begin;
    std::size_t end;  // before the line feed
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool is_blank(std::string_view line) {
    for (char c : line)
        if (!is_space(c)) return false;
    return true;
}

// Where a row's own text starts: after indentation and block-quote markers.
std::size_t row_start(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (is_space(line[i]) || line[i] == '>')) ++i;
    return i;
}

bool is_unescaped_pipe(std::string_view line, std::size_t i) {
    return line[i] == '|' && (i == 0 || line[i - 1] != '\\');
}

// "| --- | :-: |": cells of dashes with optional colons, at least one pipe.
bool is_delimiter_row(std::string_view line) {
    std::size_t i = row_start(line);
    bool pipe = false, cell = false;
    while (i < line.size()) {
        char c = line[i];
        if (c == '|') {
            pipe = true;
            ++i;
            continue;
        }
        if (is_space(c)) {
            ++i;
            continue;
        }
        if (c == ':') ++i;
        std::size_t dashes = i;
        while (i < line.size() && line[i] == '-') ++i;
        if (i == dashes) return false;
        if (i < line.size() && line[i] == ':') ++i;
        cell = true;
        while (i < line.size() && is_space(line[i])) ++i;
        if (i < line.size() && line[i] != '|') return false;
    }
    return pipe && cell;
}

// The offsets of the unescaped pipes of a line.
std::vector<std::size_t> pipes_of(std::string_view line) {
    std::vector<std::size_t> pipes;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (is_unescaped_pipe(line, i)) pipes.push_back(i);
    return pipes;
}

// Fenced code is skipped: its pipes are text. The fence opens with three or more backticks
// or tildes and closes with a run of the same character at least as long.
class FenceTracker {
public:
    // Whether the line is part of a fence (its opening and closing lines included).
    bool in_fence(std::string_view line) {
        std::size_t i = row_start(line);
        char c = i < line.size() ? line[i] : '\0';
        std::size_t run = 0;
        if (c == '`' || c == '~')
            while (i + run < line.size() && line[i + run] == c) ++run;
        if (open_ == 0) {
            if (run < 3) return false;
            open_ = run;
            mark_ = c;
            return true;
        }
        if (c == mark_ && run >= open_ && is_blank(line.substr(i + run))) open_ = 0;
        return true;
    }

private:
    std::size_t open_ = 0;  // length of the opening run; 0 outside a fence
    char mark_ = 0;
};

class TableCapper {
public:
    TableCapper(std::string_view source, std::string& out) : source_(source), out_(out) {}

    void cap(Line line, bool delimiter) {
        std::string_view text = source_.substr(line.begin, line.end - line.begin);
        std::vector<std::size_t> pipes = pipes_of(text);
        if (pipes.size() <= kMaxTableColumns) return;
        // With a leading pipe, cell k ends at pipe k + 1; without one, at pipe k.
        const bool leading = row_start(text) < text.size() && text[row_start(text)] == '|';
        const std::size_t ends_last_kept = (leading ? 1 : 0) + kMaxTableColumns - 1;
        if (delimiter) {
            // The header keeps kMaxTableColumns cells, so the delimiter row does too.
            copy_to(line.begin + pipes[ends_last_kept] + 1);
            copied_ = line.end;
            return;
        }
        // The rest of the row joins the last cell; a closing pipe stays one.
        std::size_t last = pipes.size();
        if (is_blank(text.substr(pipes.back() + 1))) --last;
        for (std::size_t k = ends_last_kept; k < last; ++k) {
            copy_to(line.begin + pipes[k]);
            out_ += '\\';
        }
    }

    std::string_view finish() {
        if (!changed_) return source_;
        out_.append(source_, copied_, std::string_view::npos);
        return out_;
    }

private:
    void copy_to(std::size_t offset) {
        if (!changed_) out_.reserve(source_.size() + source_.size() / 8);
        changed_ = true;
        out_.append(source_, copied_, offset - copied_);
        copied_ = offset;
    }

    std::string_view source_;
    std::string& out_;
    std::size_t copied_ = 0;
    bool changed_ = false;
};

// Whether some line holds more pipes than a row may have cells; most text has no such
// line, and is then passed on without a look at its tables.
bool has_wide_line(std::string_view source) {
    const char* end = source.data() + source.size();
    for (const char* at = source.data(); at < end;) {
        const char* pipe = static_cast<const char*>(std::memchr(at, '|', end - at));
        if (!pipe) return false;
        const char* line_end = static_cast<const char*>(std::memchr(pipe, '\n', end - pipe));
        if (!line_end) line_end = end;
        if (static_cast<std::size_t>(std::count(pipe, line_end, '|')) > kMaxTableColumns) return true;
        at = line_end;
    }
    return false;
}

}  // namespace

std::string_view cap_table_columns(std::string_view source, std::string& capped) {
    if (!has_wide_line(source)) return source;
    TableCapper capper(source, capped);
    FenceTracker fences;
    bool in_table = false;
    Line previous{0, 0};
    bool has_previous = false;
    for (std::size_t begin = 0; begin < source.size();) {
        std::size_t end = source.find('\n', begin);
        if (end == std::string_view::npos) end = source.size();
        Line line{begin, end};
        std::string_view text = source.substr(begin, end - begin);
        if (fences.in_fence(text)) {
            in_table = false;
            has_previous = false;
            begin = end + 1;
            continue;
        }
        if (is_blank(text)) {
            in_table = false;
        } else if (!in_table && has_previous && is_delimiter_row(text) &&
                   !is_blank(source.substr(previous.begin, previous.end - previous.begin))) {
            in_table = true;
            capper.cap(previous, false);  // the header row
            capper.cap(line, true);
        } else if (in_table) {
            capper.cap(line, false);
        }
        previous = line;
        has_previous = true;
        begin = end + 1;
    }
    return capper.finish();
}

}  // namespace kwo_markdown::importer
