#pragma once
// The words of the Markdown event stream and of the walks over the parser's tree.

namespace kwo_markdown::importer {

enum class EventPhase { Start, End, Leaf };

// Containers (start/end) and leaves, in the parser's words.
enum class EventTag {
    // containers
    Paragraph, Heading, BlockQuote, CodeBlock, List, Item, Table, TableHead, TableRow,
    TableCell, Emphasis, Strong, Link, Image, Other,
    // leaves
    Text, InlineCode, Html, HtmlInline, SoftBreak, HardBreak, ThematicBreak,
};

}  // namespace kwo_markdown::importer
