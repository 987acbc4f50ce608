// Main-content extraction: metadata, the article chosen by candidate scoring
// (read again with fewer rules when it comes out too short), then the
// article's clean HTML read by the importer.
#include "extractor.hpp"

#include "extract_metadata.hpp"
#include "extract_prescan.hpp"
#include "extract_select.hpp"
#include "importer.hpp"

namespace kwo_html {

namespace {

using namespace extract;

// An article shorter than this is read again with the next, looser rules.
constexpr std::uint32_t kMinArticleChars = 500;
// The last rules read hidden elements too: a page saved while a dialog hid
// everything else (aria-hidden on the whole page) still has its story. They
// are tried only when all the others found next to nothing.
constexpr std::uint32_t kMinVisibleChars = 25;

constexpr Rules kAttempts[] = {
    {true, true, true, true},
    {false, true, true, true},
    {false, false, true, true},
    {false, false, false, true},
    {false, false, false, false},
};

std::string choose_article_html(const dom::Document& page, std::string_view title) {
    std::string best;
    std::uint32_t best_chars = 0;
    bool first = true;
    for (const Rules& rules : kAttempts) {
        if (!rules.drop_hidden && best_chars >= kMinVisibleChars) break;
        PageTree tree(page, rules);
        Selection selection = select_content(tree, rules);
        std::uint32_t kept = clean_selection(tree, selection, rules, title);
        if (first || kept > best_chars) {
            best = write_selection_html(tree, selection);
            best_chars = kept;
            first = false;
        }
        if (kept >= kMinArticleChars) break;
    }
    return best;
}

void set_if_any(kwo_core::StringMap& metadata, const char* key, std::string value) {
    if (!value.empty()) metadata[key] = std::move(value);
}

}  // namespace

kwo_core::Document extract_main_content(std::string_view html) {
    const std::string text = without_script_bodies(html);
    dom::Document page(text);
    PageMetadata meta = read_metadata(page);
    kwo_core::Document doc = import_html(choose_article_html(page, meta.title), false).document;
    doc.metadata.clear();
    set_if_any(doc.metadata, "title", std::move(meta.title));
    set_if_any(doc.metadata, "author", std::move(meta.author));
    set_if_any(doc.metadata, "published", std::move(meta.published));
    set_if_any(doc.metadata, "summary", std::move(meta.summary));
    set_if_any(doc.metadata, "language", std::move(meta.language));
    set_if_any(doc.metadata, "url", std::move(meta.url));
    set_if_any(doc.metadata, "site_name", std::move(meta.site_name));
    doc.metadata["_kwo_source_format"] = "html";
    doc.metadata["_kwo_import_mode"] = "extract";
    return doc;
}

}  // namespace kwo_html
