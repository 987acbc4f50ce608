/*
 * Finds a page's main content by trying the article, main and role-main selectors in that order,
 * falling back to the body. It also marks nav, header and footer elements, and any aside without
 * the kwo-callout class, as page chrome.
 */
#include "readability.hpp"

namespace kwo_html {

ContentRoot find_content_root(const dom::Document& page) {
    const dom::Selector* content_selectors[] = {
        &dom::selectors::article(), &dom::selectors::main_element(),
        &dom::selectors::role_main()};
    for (const dom::Selector* selector : content_selectors) {
        if (auto found = page.first_match(*selector)) return {ContentRoot::Content, found};
    }
    if (auto body = page.first_match(dom::selectors::body())) return {ContentRoot::BodyOnly, body};
    // With no body either, the outcome stays Neither and the element stays empty.
    return {};
}

bool is_chrome_element(const dom::Element& element) {
    switch (element.tag()) {
        case GUMBO_TAG_NAV:
        case GUMBO_TAG_HEADER:
        case GUMBO_TAG_FOOTER: return true;
        // A KWO callout is content in every mode, even though it is an aside.
        case GUMBO_TAG_ASIDE: return !element.has_class("kwo-callout");
        default: return false;
    }
}

}  // namespace kwo_html
