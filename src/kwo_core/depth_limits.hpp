#pragma once
// Every nesting limit of the library, and how they relate. Trees arrive from untrusted
// text, so each path that recurses, or that does work per open container, is bounded by
// one of these; walks over finished trees use explicit stacks and have no limit at all.
// Past a limit, content is never lost: it degrades to literal or flat text (parser and
// importers) or the input is refused with an error naming the position (JSON reader).
namespace kwo_core::limits {

// ---- the JSON reader -----------------------------------------------------------------
// Arrays and objects nest at most this deep in any JSON text we read (JSON IR included);
// one level deeper is "recursion limit exceeded".
inline constexpr int kJsonDepth = 127;

// ---- the KWO parser ------------------------------------------------------------------
// One budget shared by every recursive path of the parser (quote bodies, list item
// children, section bodies, skill containers, nested inline content): they interleave, so
// they draw on one counter. Deep enough that documents nested 200 levels keep their full
// structure, shallow enough that a parse stays well inside a 512 KiB thread stack.
inline constexpr int kParserNesting = 256;
inline constexpr int kParserFullStructure = 200;

// ---- the Markdown importer -----------------------------------------------------------
// Containers nested deeper than these are flattened into the nearest kept one.
inline constexpr int kMarkdownBlockNesting = 16;   // block quotes and lists
inline constexpr int kMarkdownInlineNesting = 16;  // emphasis, strong and links
// The Markdown parser walks every open container for each line, so a line opening
// thousands of containers would make each following line cost that much: past these,
// block-quote and list-item markers are literal text. The most markers that open
// containers on one line:
inline constexpr int kMarkdownMarkersPerLine = 32;
// The column from which a marker is always text. Every open container takes at least one
// column of a line that opens another inside it, so this also bounds nesting built up
// over many lines by indentation.
inline constexpr int kMarkdownMarkerColumn = 128;

// ---- the HTML importer ---------------------------------------------------------------
// Element readers past this many nested levels read an element as its flat text, so the
// reader never needs more stack than a small thread has.
inline constexpr unsigned kHtmlNesting = 32;

// ---- relations -----------------------------------------------------------------------
static_assert(kParserFullStructure <= kParserNesting);

// The marker cap only spares the Markdown parser work: a document it keeps whole is
// never deeper than the importer would keep anyway.
static_assert(kMarkdownMarkersPerLine >= kMarkdownBlockNesting);

// JSON levels that the IR spends per tree level: the document object and its "blocks"
// array; a list (block, kind, "items", item, "children"); a block quote (block, kind,
// "content"); the deepest leaf block (a table: block, kind, "rows", row, cell); an inline
// container (inline, "content" or "text"); a leaf inline.
namespace json_ir {
inline constexpr int kDocument = 2;
inline constexpr int kList = 5;
inline constexpr int kQuote = 3;
inline constexpr int kLeafBlock = 5;
inline constexpr int kInlineContainer = 2;
inline constexpr int kLeafInline = 1;
static_assert(kList >= kQuote);
}  // namespace json_ir

// Every document the Markdown importer builds can be read back as JSON IR.
static_assert(json_ir::kDocument + kMarkdownBlockNesting * json_ir::kList + json_ir::kLeafBlock +
                      kMarkdownInlineNesting * json_ir::kInlineContainer + json_ir::kLeafInline <=
              kJsonDepth);

}  // namespace kwo_core::limits
