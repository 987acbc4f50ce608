#pragma once
// Inline content of the HTML page, written without recursion.
#include <string>

#include "../kwo_core/ast.hpp"
#include "emit_out.hpp"

namespace kwo_html {

// Writes inline lists into one output, following the inline cursor.
class InlineWriter {
public:
    explicit InlineWriter(HtmlOut& out) : out_(out) {}
    void write(const kwo_core::Inlines& inlines);

private:
    // Writes a leaf whole, or the opening of a container.
    void open(const kwo_core::Inline& node);
    // Writes the closing of a container.
    void close(const kwo_core::Inline& node);

    HtmlOut& out_;
};

}  // namespace kwo_html
