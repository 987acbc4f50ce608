#pragma once
// The HTML renderer: a complete page with the kwo- class vocabulary.
//
// The block and inline trees are walked with explicit stacks on the heap, never by
// recursion, so a tree of any depth renders completely and exactly on a small thread
// stack; the stacks grow with the depth of the tree, nothing else.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "../kwo_core/ast.hpp"

namespace kwo_html {

// The library's entry point: the page for `doc`.
std::string render_html(const kwo_core::Document& doc);

// The same page written piece by piece: the head from the metadata, then each
// top-level block in document order, then finish().
class HtmlPageWriter {
public:
    // `source_size`, the size of the source the document comes from, sizes the buffer.
    explicit HtmlPageWriter(std::size_t source_size);
    ~HtmlPageWriter();
    HtmlPageWriter(const HtmlPageWriter&) = delete;
    HtmlPageWriter& operator=(const HtmlPageWriter&) = delete;

    void head(const kwo_core::StringMap& metadata);
    void block(const kwo_core::Block& block);
    std::string finish() &&;

private:
    struct Blocks;
    std::string out_;
    std::unique_ptr<Blocks> blocks_;
};

}  // namespace kwo_html
