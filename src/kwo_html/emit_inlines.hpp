#pragma once
// Inline content of the HTML page, written without recursion.
#include <string>
#include <string_view>
#include <vector>

#include "../kwo_core/ast.hpp"

namespace kwo_html {

// Writes inline lists into one output. Nested emphasis, links and footnotes are kept
// on a heap stack that the writer reuses from one list to the next.
class InlineWriter {
public:
    explicit InlineWriter(std::string& out) : out_(out) {}
    void write(const kwo_core::Inlines& inlines);

private:
    struct Frame {
        const kwo_core::Inline* next;
        const kwo_core::Inline* end;
        std::string_view close;  // written once the content is done
    };
    // Writes a leaf whole, or the opening of a container, whose content it returns
    // together with the closing text.
    const kwo_core::Inlines* open(const kwo_core::Inline& node, std::string_view& close);

    std::string& out_;
    std::vector<Frame> stack_;
};

}  // namespace kwo_html
