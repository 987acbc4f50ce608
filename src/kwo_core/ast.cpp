#include "ast.hpp"

#include "type_table.hpp"

namespace kwo_core {

std::optional<std::string_view> Attrs::get(std::string_view key) const {
    if (key == "id") {
        if (id) return std::string_view(*id);
        return std::nullopt;
    }
    auto it = pairs.find(std::string(key));
    if (it == pairs.end()) return std::nullopt;
    return std::string_view(it->second);
}

namespace {

// Moves the list inside `node`, whole, onto `pending`.
void take_child_list(Inline& node, std::vector<Inlines>& pending) {
    Inlines* list = child_inlines(node);
    if (!list || list->empty()) return;
    pending.push_back(std::move(*list));
    list->clear();
}

bool has_nested_inlines(const Inline& node) {
    const Inlines* nested = child_inlines(node);
    return nested && !nested->empty();
}

// Content two or more levels deep: without it, the plain member teardown recurses one
// level only.
bool has_grandchild_inlines(const Inline& node) {
    const Inlines* nested = child_inlines(node);
    if (!nested) return false;
    for (const Inline& child : *nested)
        if (has_nested_inlines(child)) return true;
    return false;
}

void take_list(Blocks& list, std::vector<Blocks>& pending) {
    if (list.empty()) return;
    pending.push_back(std::move(list));
    list.clear();
}

// Moves the lists of child blocks of `kind`, each whole, onto `pending`.
void take_child_lists(BlockKind& kind, std::vector<Blocks>& pending) {
    if (auto* s = std::get_if<Section>(&kind)) take_list(s->children, pending);
    else if (auto* q = std::get_if<BlockQuote>(&kind)) take_list(q->content, pending);
    else if (auto* k = std::get_if<SkillBlock>(&kind)) take_list(k->children, pending);
    else if (auto* l = std::get_if<List>(&kind)) {
        for (auto& item : l->items) take_list(item.children, pending);
    }
}

bool has_nested_blocks(const BlockKind& kind) {
    if (auto* s = std::get_if<Section>(&kind)) return !s->children.empty();
    if (auto* q = std::get_if<BlockQuote>(&kind)) return !q->content.empty();
    if (auto* k = std::get_if<SkillBlock>(&kind)) return !k->children.empty();
    if (auto* l = std::get_if<List>(&kind)) {
        for (auto& item : l->items)
            if (!item.children.empty()) return true;
    }
    return false;
}

bool any_nested_blocks(const Blocks& blocks) {
    for (const Block& block : blocks)
        if (has_nested_blocks(block.kind)) return true;
    return false;
}

// Blocks two or more levels deep: without them, the plain member teardown recurses
// one level only.
bool has_grandchild_blocks(const BlockKind& kind) {
    if (auto* s = std::get_if<Section>(&kind)) return any_nested_blocks(s->children);
    if (auto* q = std::get_if<BlockQuote>(&kind)) return any_nested_blocks(q->content);
    if (auto* k = std::get_if<SkillBlock>(&kind)) return any_nested_blocks(k->children);
    if (auto* l = std::get_if<List>(&kind)) {
        for (auto& item : l->items)
            if (any_nested_blocks(item.children)) return true;
    }
    return false;
}

}  // namespace

// Shallow content (the common case) is freed by the members' own destructors. Deeper
// content is taken apart list by list: each list of children moves whole onto a
// pending stack, and a list is freed only once the lists inside its nodes were taken,
// so no destructor recurses more than one level.
void Inline::tear_down_nested() {
    if (!has_grandchild_inlines(*this)) return;
    std::vector<Inlines> pending;
    take_child_list(*this, pending);
    while (!pending.empty()) {
        Inlines list = std::move(pending.back());
        pending.pop_back();
        for (Inline& child : list) take_child_list(child, pending);
    }
}

Block::~Block() {
    if (!has_grandchild_blocks(kind)) return;
    std::vector<Blocks> pending;
    take_child_lists(kind, pending);
    while (!pending.empty()) {
        Blocks list = std::move(pending.back());
        pending.pop_back();
        for (Block& child : list) take_child_lists(child.kind, pending);
    }
}

std::string_view block_kind_name(const BlockKind& kind) { return row_of(kind).json; }
std::string_view inline_name(const Inline& node) { return kInlineNames[node.index()]; }
std::string_view callout_type_name(CalloutType t) { return row_of(t).json; }
std::string_view semantic_block_type_name(SemanticBlockType t) { return row_of(t).json; }
std::string_view skill_block_type_name(SkillBlockType t) { return row_of(t).json; }

}  // namespace kwo_core
