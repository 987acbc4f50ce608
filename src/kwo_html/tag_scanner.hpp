#pragma once
// A light scan over the tags of an HTML page, ahead of the tree builder: start and end
// tags with their names, the self-closing flag and a key for their attributes. Comments,
// doctypes, processing instructions and the bodies of raw-text elements are stepped over
// as the tokenizer would; character data is not reported. Every byte is looked at a
// bounded number of times, so the scan is linear in the page.
#include <gumbo.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kwo_html::depth {

struct TagToken {
    bool end_tag = false;
    bool self_closing = false;
    bool text_before = false;  // character data stands between this tag and the one before
    bool cdata = false;        // not a tag: a CDATA section, "<![CDATA[" to "]]>"
    // The tree builder tells elements apart by this alone: all unknown names share
    // GUMBO_TAG_UNKNOWN, and an end tag of any unknown name closes the nearest of them.
    GumboTag tag = GUMBO_TAG_UNKNOWN;
    std::string_view name;        // as written
    std::string_view attributes;  // the tag's bytes after its name, up to and with its ">"
    std::size_t begin = 0;        // the tag's bytes in the page
    std::size_t end = 0;
};

class TagScanner {
public:
    explicit TagScanner(std::string_view html) : html_(html) {}

    // The next tag, or false at the end of the page.
    bool next(TagToken& token);

    // Called after a start tag that the tree builder reads as raw text (script, style,
    // textarea, ...): the scan skips to its end tag.
    void enter_raw_text(const TagToken& start);
    // Where the current element is an svg or math one, "<![CDATA[" opens character data
    // rather than a bogus comment; such sections are reported as tokens.
    void set_foreign(bool foreign) { foreign_ = foreign; }

private:
    bool start_or_end_tag(std::size_t lt, TagToken& token);
    std::size_t skip_markup_declaration(std::size_t lt) const;
    std::size_t skip_to_raw_text_end(std::size_t from) const;

    std::string_view html_;
    std::size_t pos_ = 0;
    bool foreign_ = false;
    bool text_pending_ = false;  // a CDATA section was reported: text before the next tag
    // While inside a raw-text element: its name, which alone can end it.
    std::string_view raw_text_name_;
    bool plaintext_ = false;
};

// The attributes of a tag as an unordered set, hashed: equal keys are equal sets. Only
// formatting elements are compared so, so the key is computed on demand.
std::uint64_t attributes_key(const TagToken& token);

// Whether the tree builder reads the element's content as text up to its end tag.
bool is_raw_text(GumboTag tag);

}  // namespace kwo_html::depth
