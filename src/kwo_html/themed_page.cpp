// The self-contained themed page: head with policy and style, a title heading, the
// table of contents and the labelled blocks inside landmarks.
#include "themed_page.hpp"

#include <openssl/evp.h>

#include "../kwo_skill/base64.hpp"
#include "emit_escape.hpp"

namespace kwo_html {

using namespace kwo_core;

namespace {

// A table of contents is worth its space from this many sections on.
constexpr std::size_t kTocMinimum = 3;
// Deeper sections stay out of the table of contents.
constexpr std::uint8_t kTocDeepest = 3;

// Hashes the text with OpenSSL's one-shot SHA-256 digest and returns the 32-byte digest in base64,
// which is the form a Content-Security-Policy hash source takes.
std::string sha256_base64(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    return kwo_skill::base64_encode(digest, size);
}

// A missing key gives an empty view, which callers treat the same as an empty value. The view
// points into `doc` and lives only as long as it does.
std::string_view metadata(const Document& doc, const std::string& key) {
    auto found = doc.metadata.find(key);
    return found == doc.metadata.end() ? std::string_view() : std::string_view(found->second);
}

// Counts the entries at level 3 or shallower and writes nothing unless there are at least three.
// Levels 2, 4, 3, 5 give two, so no nav is written. Levels 2, 3, 2, 6 give three, and the nav
// lists those three and skips the 6. Each item's class is "toc-" plus its level digit, and the
// style sheet indents "toc-3".
void write_toc(std::string& out, const std::vector<TocEntry>& toc) {
    std::size_t listed = 0;
    for (const TocEntry& e : toc) listed += e.level <= kTocDeepest;
    if (listed < kTocMinimum) return;
    out += "<nav class=\"kwo-toc\" aria-labelledby=\"kwo-toc-heading\">\n"
           "<h2 id=\"kwo-toc-heading\">Contents</h2>\n<ol>\n";
    for (const TocEntry& e : toc) {
        if (e.level > kTocDeepest) continue;
        out += "<li class=\"toc-";
        out += static_cast<char>('0' + e.level);
        out += "\"><a href=\"#";
        append_escaped_html(out, e.id);
        out += "\">";
        append_escaped_html(out, e.title);
        out += "</a></li>\n";
    }
    out += "</ol>\n</nav>\n";
}

}  // namespace

// Styles are allowed only by the hash of `css`, so the style element must hold exactly that text.
// Scripts are refused unless a nonce is given: "abc" yields script-src 'nonce-abc'.
std::string page_policy(std::string_view css, std::string_view script_nonce) {
    std::string policy = "default-src 'none'; style-src 'sha256-" + sha256_base64(css) +
                         "'; img-src 'self' https: data:; media-src 'self' https:; base-uri 'none'; "
                         "form-action 'none'; script-src ";
    if (script_nonce.empty()) policy += "'none'";
    else policy += "'nonce-" + std::string(script_nonce) + "'";
    return policy;
}

// The body is rendered first because that walk also fills `toc`, which the page writes before the
// body. An empty or missing title becomes "Untitled document" in both the title element and the
// h1.
std::string render_html_standalone(const Document& doc) {
    std::vector<TocEntry> toc;
    std::string body = render_themed_body(doc, toc);
    std::string_view title = metadata(doc, "title");
    std::string_view summary = metadata(doc, "summary");

    std::string out;
    out.reserve(body.size() + theme_css().size() + 2048);
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"";
    // No nonce is passed, so no script may run. The policy is escaped because it sits inside a
    // double-quoted attribute.
    append_escaped_html(out, page_policy(theme_css()));
    out += "\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    append_escaped_html(out, title.empty() ? std::string_view("Untitled document") : title);
    out += "</title>\n";
    if (!summary.empty()) {
        out += "<meta name=\"description\" content=\"";
        append_escaped_html(out, summary);
        out += "\">\n";
    }
    out += "<style>";
    out += theme_css();
    out += "</style>\n</head>\n<body>\n<a class=\"kwo-skip\" href=\"#kwo-main\">Skip to content</a>\n"
           "<header>\n<h1>";
    append_escaped_html(out, title.empty() ? std::string_view("Untitled document") : title);
    out += "</h1>\n";
    if (!summary.empty()) {
        out += "<p class=\"kwo-summary\">";
        append_escaped_html(out, summary);
        out += "</p>\n";
    }
    out += "</header>\n";
    write_toc(out, toc);
    out += "<main id=\"kwo-main\">\n";
    out += body;
    out += "</main>\n</body>\n</html>\n";
    return out;
}

}  // namespace kwo_html
