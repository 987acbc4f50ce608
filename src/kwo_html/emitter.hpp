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
#include "emit_out.hpp"

namespace kwo_html {

// The library's entry point: the page for `doc`.
std::string render_html(const kwo_core::Document& doc);

// The same page written piece by piece into `out`: the head from the metadata, then
// each top-level block in document order, then end(). Between the pieces the owner of
// `out` may hand on what was written and drain it.
class HtmlPageWriter {
public:
    explicit HtmlPageWriter(HtmlOut& out);
    ~HtmlPageWriter();
    HtmlPageWriter(const HtmlPageWriter&) = delete;
    HtmlPageWriter& operator=(const HtmlPageWriter&) = delete;

    void head(const kwo_core::StringMap& metadata);
    void block(const kwo_core::Block& block);
    void end();

    // Room for the page of a source of this size in most cases: the source and half
    // again for tags and entities, so that it is written without copying as it grows.
    static std::size_t page_reserve(std::size_t source_size) {
        return 4096 + source_size + source_size / 2;
    }

private:
    struct Blocks;
    HtmlOut& out_;
    std::unique_ptr<Blocks> blocks_;
};

}  // namespace kwo_html
