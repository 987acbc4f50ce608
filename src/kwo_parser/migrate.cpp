// v1 closed every skill block with "@end". v2 drops the closing line of leaves and
// closes containers with "@/name". The rewrite is line by line and parses nothing, so
// it knows nothing of fences either.
#include "migrate.hpp"

#include <vector>

#include "../kwo_core/type_table.hpp"
#include "../kwo_core/unicode.hpp"
#include "block.hpp"
#include "directive_line.hpp"

namespace kwo_parser {

namespace {

constexpr std::string_view kLeaf = "leaf";

// What a skill directive line opens: the container's name, or "leaf".
std::optional<std::string_view> opened_block(std::string_view line) {
    std::string_view head = kwo_core::trim_start(line);
    if (head.size() < 2 || head[0] != '@' || head[1] == '/') return std::nullopt;
    std::string_view name = read_directive_name(head);
    auto type = is_skill_block_type(name);
    if (!type) return std::nullopt;
    return kwo_core::row_of(*type).container ? name : kLeaf;
}

}  // namespace

std::string migrate_v1_to_v2(std::string_view source) {
    std::string out;
    out.reserve(source.size());
    std::vector<std::string_view> open;
    bool final_feed = !source.empty() && source.back() == '\n';
    Lines lines = split_lines(source);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view text = lines[i].text;
        bool feed = i + 1 < lines.size() || final_feed;
        if (kwo_core::trim(text) == "@end" && !open.empty()) {
            std::string_view closed = open.back();
            open.pop_back();
            // A leaf's "@end" goes with its line feed.
            if (closed == kLeaf) continue;
            out.append(text.substr(0, text.size() - kwo_core::trim_start(text).size()));
            out.append("@/");
            out.append(closed);
        } else {
            if (auto opened = opened_block(text)) open.push_back(*opened);
            out.append(text);
        }
        if (feed) out.push_back('\n');
    }
    return out;
}

}  // namespace kwo_parser
