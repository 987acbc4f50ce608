// Tag words of the LML modes, from the rows of the type table.
#include "../kwo_core/type_table.hpp"
#include "emit_mode.hpp"

namespace kwo_lml {

using namespace kwo_core;

// Each tag function returns one field of the type's row in the type table, so changing a tag word
// means changing that row.
std::string_view skill_block_tag(SkillBlockType t) { return row_of(t).lml_tag; }
std::string_view skill_block_tag_short(SkillBlockType t) { return row_of(t).lml_short; }
std::string_view skill_block_tag_aggressive(SkillBlockType t) { return row_of(t).lml_aggressive; }
std::string_view semantic_block_tag(SemanticBlockType t) { return row_of(t).lml_tag; }
std::string_view semantic_block_tag_short(SemanticBlockType t) { return row_of(t).lml_short; }
// This returns the row's source field, not an LML tag; the aggressive writer puts it after "@".
std::string_view semantic_block_name(SemanticBlockType t) { return row_of(t).source; }
std::string_view callout_tag(CalloutType t) { return row_of(t).lml_tag; }
std::string_view callout_tag_short(CalloutType t) { return row_of(t).lml_short; }

}  // namespace kwo_lml
