#pragma once
// The kinds of the Markdown parser's nodes, in the words of the importer's rules.

namespace kwo_markdown::importer {

// Containers and leaves (a code block is a leaf).
enum class EventTag {
    // containers
    Paragraph, Heading, BlockQuote, CodeBlock, List, Item, Table, TableHead, TableRow,
    TableCell, Emphasis, Strong, Link, Image, Other,
    // leaves
    Text, InlineCode, Html, HtmlInline, SoftBreak, HardBreak, ThematicBreak,
};

}  // namespace kwo_markdown::importer
