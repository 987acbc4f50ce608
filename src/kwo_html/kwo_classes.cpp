// Readers of the "kwo-" class vocabulary that the HTML renderer writes:
// callouts from asides, semantic and skill blocks from divs.
#include <utility>

#include "../kwo_core/type_table.hpp"
#include "import_reader.hpp"

namespace kwo_html {

using namespace kwo_core;

namespace {

// Every callout and semantic class is read back; of the skill classes, those the
// table marks readable (the others are read as plain divs).
bool readable(const CalloutTypeRow&) { return true; }
bool readable(const SemanticTypeRow&) { return true; }
bool readable(const SkillTypeRow& row) { return row.html_readable; }

// The type named by the first class, in class order, that the table knows.
template <class Row, std::size_t N>
auto first_known_class(const ClassList& classes, const Row (&rows)[N]) -> std::optional<decltype(rows[0].type)> {
    for (std::string_view c : classes) {
        for (const Row& row : rows)
            if (c == row.html_class && readable(row)) return row.type;
    }
    return std::nullopt;
}

// Every "data-kwo-{name}" attribute of a skill div, in attribute order.
StringMap data_kwo_pairs(dom::Element element) {
    constexpr std::string_view kPrefix = "data-kwo-";
    StringMap pairs;
    const GumboVector& attributes = element.attributes();
    for (unsigned i = 0; i < attributes.length; ++i) {
        auto* a = static_cast<const GumboAttribute*>(attributes.data[i]);
        std::string_view name = a->name;
        if (name.size() < kPrefix.size() || name.substr(0, kPrefix.size()) != kPrefix) continue;
        pairs[std::string(name.substr(kPrefix.size()))] = a->value;
    }
    return pairs;
}

}  // namespace

bool is_kwo_callout(const ClassList& classes) {
    for (std::string_view c : classes)
        if (c == "kwo-callout") return true;
    return false;
}

Block HtmlReader::parse_kwo_callout(dom::Element element, const ClassList& classes) {
    Callout callout{first_known_class(classes, kCalloutTypes).value_or(CalloutType::Note),
                    id_attrs(element), {}};
    for (std::size_t i = 0; i < element.child_count(); ++i) {
        auto child = element.child(i).as_element();
        if (!child || !child->is(GUMBO_TAG_P)) continue;
        callout.content = parse_inlines(*child);
        break;
    }
    return make_block(std::move(callout));
}

std::optional<Block> HtmlReader::try_parse_kwo_div(dom::Element element, const ClassList& classes) {
    Level level(depth_);
    // Past the nesting cap a KWO div is read as a plain container, which the
    // dispatch walks without recursion.
    if (level.too_deep()) return std::nullopt;
    if (auto type = first_known_class(classes, kSemanticTypes))
        return parse_semantic_block(element, *type);
    if (auto type = first_known_class(classes, kSkillTypes))
        return parse_skill_block(element, *type);
    return std::nullopt;
}

// The first strong gives the title, the last paragraph the content.
Block HtmlReader::parse_semantic_block(dom::Element element, SemanticBlockType type) {
    SemanticBlock block{type, id_attrs(element), std::nullopt, {}};
    for (std::size_t i = 0; i < element.child_count(); ++i) {
        auto child = element.child(i).as_element();
        if (!child) continue;
        if (child->is(GUMBO_TAG_STRONG) && !block.title) block.title = parse_inlines(*child);
        else if (child->is(GUMBO_TAG_P)) block.content = parse_inlines(*child);
    }
    return make_block(std::move(block));
}

Block HtmlReader::parse_skill_block(dom::Element element, SkillBlockType type) {
    SkillBlock block{type, Attrs{element_id(element), data_kwo_pairs(element)}, std::nullopt, {}, {}};
    auto append = [&](Blocks blocks) {
        for (Block& b : blocks) block.children.push_back(std::move(b));
    };
    for (std::size_t i = 0; i < element.child_count(); ++i) {
        auto child = element.child(i).as_element();
        if (!child) continue;
        if (child->is(GUMBO_TAG_P) && block.content.empty()) {
            block.content = parse_inlines(*child);
        } else if (child->is(GUMBO_TAG_H3) && !block.title) {
            block.title = parse_inlines(*child);
        } else if (child->is(GUMBO_TAG_DIV)) {
            if (auto nested = try_parse_kwo_div(*child, child->classes()))
                block.children.push_back(std::move(*nested));
            else
                append(parse_children(*child));
        } else if (child->is(GUMBO_TAG_ASIDE)) {
            ClassList classes = child->classes();
            if (is_kwo_callout(classes))
                block.children.push_back(parse_kwo_callout(*child, classes));
            else
                append(parse_children(*child));
        } else {
            append(parse_single_element(*child));
        }
    }
    return make_block(std::move(block));
}

}  // namespace kwo_html
