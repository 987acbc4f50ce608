#pragma once
// Every spelling of every block, callout, semantic and skill type, one row per type: the
// word the source writes, the name of the JSON IR, the HTML class, the LML tags, the
// Markdown label and the SKILL.md heading. Rows are in enumeration order, which the
// static_asserts below check, so a lookup is an index.
#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>
#include <string_view>

#include "ast.hpp"

namespace kwo_core {

struct SkillTypeRow {
    SkillBlockType type;
    std::string_view json;            // JSON IR name
    std::string_view source;          // directive word: "@step"
    bool container;                   // holds skill blocks and closes with "@/" + source
    std::string_view html_class;      // the HTML renderer's class
    bool html_readable;               // the HTML importer reads the class back
    std::string_view lml_tag;         // LML tag, full and short
    std::string_view lml_short;
    std::string_view lml_aggressive;  // the aggressive LML mode's word
    std::string_view markdown;        // the Markdown renderer's heading
    std::string_view skill_md;        // the SKILL.md export's heading
};

inline constexpr SkillTypeRow kSkillTypes[] = {
    {SkillBlockType::Skill, "Skill", "skill", true, "kwo-skill", true, "SKILL", "SK", "@skill",
     "Skill", "Skill"},
    {SkillBlockType::Step, "Step", "step", false, "kwo-step", true, "STEP", "ST", "@step", "Steps",
     "Steps"},
    {SkillBlockType::Verify, "Verify", "verify", false, "kwo-verify", true, "VERIFY", "VER",
     "@verify", "Verification", "Verification"},
    {SkillBlockType::Precondition, "Precondition", "precondition", false, "kwo-precondition", true,
     "PRECONDITION", "PRE", "@pre", "Prerequisites", "Prerequisites"},
    {SkillBlockType::OutputContract, "OutputContract", "output_contract", false,
     "kwo-output-contract", true, "OUTPUT_CONTRACT", "OC", "@output", "Expected Output",
     "Expected Output"},
    {SkillBlockType::Decision, "Decision", "decision", false, "kwo-decision", true, "DECISION",
     "DEC", "@decision", "Decision", "Options"},
    {SkillBlockType::Tool, "Tool", "tool", false, "kwo-tool", true, "TOOL", "TL", "@tool", "Tools",
     "Commands"},
    {SkillBlockType::Fallback, "Fallback", "fallback", false, "kwo-fallback", true, "FALLBACK", "FB",
     "@fallback", "Fallback", "Fallback"},
    {SkillBlockType::RedFlag, "RedFlag", "red_flag", false, "kwo-red-flag", true, "RED_FLAG", "RF",
     "@redflag", "Anti-patterns", "Anti-patterns"},
    {SkillBlockType::Example, "Example", "example", false, "kwo-example", true, "EXAMPLE", "EX",
     "@example", "Examples", "Examples"},
    {SkillBlockType::Scenario, "Scenario", "scenario", true, "kwo-scenario", true, "SCENARIO", "SCN",
     "@scenario", "Scenario", "Scenario"},
    {SkillBlockType::ArtifactSkill, "ArtifactSkill", "artifact_skill", true, "kwo-artifact-skill",
     false, "ARTIFACT_SKILL", "ART", "@artifact_skill", "Artifact Skill", "Artifact Skill"},
    {SkillBlockType::InputSchema, "InputSchema", "input_schema", false, "kwo-input-schema", false,
     "INPUT_SCHEMA", "INP", "@input_schema", "Input Schema", "Input Schema"},
    {SkillBlockType::Template, "Template", "template", false, "kwo-template", false, "TEMPLATE",
     "TPL", "@template", "Template", "Template"},
    {SkillBlockType::Binding, "Binding", "binding", false, "kwo-binding", false, "BINDING", "BND",
     "@binding", "Binding", "Binding"},
    {SkillBlockType::Generate, "Generate", "generate", false, "kwo-generate", false, "GENERATE",
     "GEN", "@generate", "Generate", "Generate"},
    {SkillBlockType::Export, "Export", "export", false, "kwo-export", false, "EXPORT", "EXP",
     "@export", "Export", "Export"},
};

struct SemanticTypeRow {
    SemanticBlockType type;
    std::string_view json;        // JSON IR name, also the Markdown label
    std::string_view source;      // directive word, also the aggressive LML word
    std::string_view html_class;
    std::string_view lml_tag;
    std::string_view lml_short;
};

inline constexpr SemanticTypeRow kSemanticTypes[] = {
    {SemanticBlockType::Claim, "Claim", "claim", "kwo-claim", "CLAIM", "CL"},
    {SemanticBlockType::Evidence, "Evidence", "evidence", "kwo-evidence", "EVIDENCE", "EV"},
    {SemanticBlockType::Definition, "Definition", "definition", "kwo-definition", "DEFINITION",
     "DEF"},
    {SemanticBlockType::Theorem, "Theorem", "theorem", "kwo-theorem", "THEOREM", "THM"},
    {SemanticBlockType::Assumption, "Assumption", "assumption", "kwo-assumption", "ASSUMPTION",
     "ASM"},
    {SemanticBlockType::Result, "Result", "result", "kwo-result", "RESULT", "RES"},
    {SemanticBlockType::Conclusion, "Conclusion", "conclusion", "kwo-conclusion", "CONCLUSION",
     "CON"},
    {SemanticBlockType::Requirement, "Requirement", "requirement", "kwo-requirement",
     "REQUIREMENT", "REQ"},
    {SemanticBlockType::Recommendation, "Recommendation", "recommendation", "kwo-recommendation",
     "RECOMMENDATION", "REC"},
};

struct CalloutTypeRow {
    CalloutType type;
    std::string_view json;        // JSON IR name, also the Markdown label
    std::string_view source;      // value of the callout's "type" attribute
    std::string_view html_class;  // the HTML renderer writes "kwo-callout " before it
    std::string_view lml_tag;
    std::string_view lml_short;
};

inline constexpr CalloutTypeRow kCalloutTypes[] = {
    {CalloutType::Note, "Note", "note", "kwo-note", "NOTE", "N"},
    {CalloutType::Warning, "Warning", "warning", "kwo-warning", "WARNING", "W"},
    {CalloutType::Info, "Info", "info", "kwo-info", "INFO", "I"},
    {CalloutType::Tip, "Tip", "tip", "kwo-tip", "TIP", "T"},
};

// Block kinds: the JSON IR name and, for the kinds a directive of their own builds, its word.
struct BlockKindRow {
    std::size_t index;  // in BlockKindVariant
    std::string_view json;
    std::string_view source;
};

template <class Kind>
constexpr std::size_t kind_index() {
    return kBlockIndex<Kind>;
}

inline constexpr BlockKindRow kBlockKinds[] = {
    {kind_index<Section>(), "Section", "section"},
    {kind_index<Paragraph>(), "Paragraph", ""},
    {kind_index<SemanticBlock>(), "SemanticBlock", ""},
    {kind_index<Callout>(), "Callout", "callout"},
    {kind_index<Table>(), "Table", "table"},
    {kind_index<Figure>(), "Figure", "figure"},
    {kind_index<Audio>(), "Audio", "audio"},
    {kind_index<Video>(), "Video", "video"},
    {kind_index<CodeBlock>(), "CodeBlock", "code"},
    {kind_index<BlockQuote>(), "BlockQuote", ""},
    {kind_index<List>(), "List", ""},
    {kind_index<SkillBlock>(), "SkillBlock", ""},
    {kind_index<ThematicBreak>(), "ThematicBreak", ""},
};

// ---- the rows against their enumerations -----------------------------------------------

namespace type_table_detail {
template <class Row, std::size_t N, class Enum>
constexpr bool rows_follow_enum(const Row (&rows)[N], Enum last) {
    if (N != static_cast<std::size_t>(last) + 1) return false;
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(rows[i].type) != i) return false;
    return true;
}
template <std::size_t N>
constexpr bool rows_follow_variant(const BlockKindRow (&rows)[N]) {
    if (N != std::variant_size_v<BlockKindVariant>) return false;
    for (std::size_t i = 0; i < N; ++i)
        if (rows[i].index != i) return false;
    return true;
}
}  // namespace type_table_detail

static_assert(type_table_detail::rows_follow_enum(kSkillTypes, SkillBlockType::Export));
static_assert(type_table_detail::rows_follow_enum(kSemanticTypes, SemanticBlockType::Recommendation));
static_assert(type_table_detail::rows_follow_enum(kCalloutTypes, CalloutType::Tip));
static_assert(type_table_detail::rows_follow_variant(kBlockKinds));

// ---- the JSON IR names, as lists for the reader's messages --------------------------------

template <class Row, std::size_t N>
constexpr std::array<std::string_view, N> json_names(const Row (&rows)[N]) {
    std::array<std::string_view, N> names{};
    for (std::size_t i = 0; i < N; ++i) names[i] = rows[i].json;
    return names;
}

inline constexpr auto kBlockKindNames = json_names(kBlockKinds);
inline constexpr auto kCalloutTypeNames = json_names(kCalloutTypes);
inline constexpr auto kSemanticBlockTypeNames = json_names(kSemanticTypes);
inline constexpr auto kSkillBlockTypeNames = json_names(kSkillTypes);

// ---- lookups -----------------------------------------------------------------------------

constexpr const SkillTypeRow& row_of(SkillBlockType t) { return kSkillTypes[static_cast<std::size_t>(t)]; }
constexpr const SemanticTypeRow& row_of(SemanticBlockType t) {
    return kSemanticTypes[static_cast<std::size_t>(t)];
}
constexpr const CalloutTypeRow& row_of(CalloutType t) { return kCalloutTypes[static_cast<std::size_t>(t)]; }
inline const BlockKindRow& row_of(const BlockKind& kind) { return kBlockKinds[kind.index()]; }

// The row whose `field` equals `word`, or null.
template <class Row, std::size_t N>
constexpr const Row* find_row(const Row (&rows)[N], std::string_view Row::*field, std::string_view word) {
    for (const Row& row : rows)
        if (row.*field == word) return &row;
    return nullptr;
}

}  // namespace kwo_core
