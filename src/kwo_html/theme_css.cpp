// The themed page's style sheet: light and dark colours from the reader's preference,
// print styles, and a label and accent for every callout, semantic and skill block.
// Every text colour meets 4.5:1 against the background it sits on, in both schemes.
#include "themed_page.hpp"

namespace kwo_html {

namespace {

// The sheet keeps every colour in custom properties on :root, so the dark-scheme query and the
// print query only reassign those properties, and each rule reads them through var(). Labelled
// blocks take their accent from two local properties: --c for the border and label text, and --cb
// for the background. The shared rule falls back to the semantic colours, so a kwo- div with no
// class from the lists below still looks like a semantic block. [class^="kwo-"] matches only when
// the class attribute begins with a kwo- class. Each skill, scenario or artifact-skill block
// resets the step counter, so a step label such as the third one gets " 3" appended. In print,
// links whose href begins with http show their address, the contents and skip link are hidden, and
// block backgrounds are dropped.
constexpr std::string_view kCss = R"css(
:root{color-scheme:light dark;--bg:#ffffff;--fg:#1f2328;--muted:#4f5760;--link:#0550ae;
--line:#d0d7de;--code-bg:#f3f4f6;--note:#0550ae;--note-bg:#ddf4ff;--warn:#7a4b00;--warn-bg:#fff8c5;
--tip:#116329;--tip-bg:#dafbe1;--skill:#6639ba;--skill-bg:#f6f1ff;--flag:#a40e26;--flag-bg:#ffebe9;
--sem:#3b4a5a;--sem-bg:#f1f4f8}
@media (prefers-color-scheme:dark){:root{--bg:#0d1117;--fg:#e6edf3;--muted:#a4adb8;--link:#6cb6ff;
--line:#3d444d;--code-bg:#161b22;--note:#79c0ff;--note-bg:#0c2d4d;--warn:#e3b341;--warn-bg:#2e2305;
--tip:#56d364;--tip-bg:#0f2d18;--skill:#d2a8ff;--skill-bg:#241a3a;--flag:#ff9492;--flag-bg:#3a1214;
--sem:#c9d4e0;--sem-bg:#1a222c}}
*{box-sizing:border-box}
html{background:var(--bg);color:var(--fg)}
body{margin:0 auto;max-width:48rem;padding:1.5rem;font:1rem/1.6 system-ui,-apple-system,"Segoe UI",sans-serif;background:var(--bg);color:var(--fg)}
a{color:var(--link)}
a:focus-visible{outline:3px solid var(--link);outline-offset:2px}
.kwo-skip{position:absolute;left:-999rem}
.kwo-skip:focus{left:1rem;top:1rem;background:var(--bg);padding:.5rem}
header{border-bottom:1px solid var(--line);margin-bottom:1.5rem}
h1{font-size:2rem;line-height:1.25;margin:.5rem 0}
.kwo-summary{color:var(--muted);margin-top:0}
nav.kwo-toc{border:1px solid var(--line);border-radius:.5rem;padding:.5rem 1rem;margin-bottom:1.5rem}
nav.kwo-toc h2{font-size:1rem;margin:.25rem 0}
nav.kwo-toc ol{margin:0;padding-left:1.25rem}
.toc-3{margin-left:1rem}.toc-4,.toc-5,.toc-6{margin-left:2rem}
section{scroll-margin-top:1rem}
[id]{scroll-margin-top:1rem}
:target{outline:2px dashed var(--link);outline-offset:4px}
pre{background:var(--code-bg);color:var(--fg);padding:.75rem 1rem;border-radius:.375rem;overflow-x:auto}
code{background:var(--code-bg);color:var(--fg);padding:.1em .25em;border-radius:.25rem;font-size:.9em}
pre code{padding:0}
table{border-collapse:collapse;margin:1rem 0}
th,td{border:1px solid var(--line);padding:.35rem .6rem;text-align:left}
caption{text-align:left;font-weight:600;padding:.25rem 0}
img,video{max-width:100%;height:auto}
blockquote{border-left:4px solid var(--line);margin:1rem 0;padding:0 1rem;color:var(--muted)}
.kwo-label{margin:0 0 .25rem;font-size:.8rem;font-weight:700;letter-spacing:.04em;text-transform:uppercase}
div[class^="kwo-"],aside.kwo-callout{
border-left:4px solid var(--c,var(--sem));background:var(--cb,var(--sem-bg));padding:.5rem 1rem;margin:1rem 0;border-radius:.25rem}
.kwo-label{color:var(--c,var(--sem))}
div[class^="kwo-"] p,aside.kwo-callout p{margin:.25rem 0}
div[class^="kwo-"]>:is(h2,h3,h4,h5,h6){margin:.1rem 0 .4rem;font-size:1.1rem}
.kwo-note,.kwo-info{--c:var(--note);--cb:var(--note-bg)}
.kwo-warning{--c:var(--warn);--cb:var(--warn-bg)}
.kwo-tip{--c:var(--tip);--cb:var(--tip-bg)}
.kwo-skill,.kwo-scenario,.kwo-artifact-skill,.kwo-step,.kwo-verify,.kwo-precondition,.kwo-output-contract,
.kwo-decision,.kwo-tool,.kwo-example,.kwo-input-schema,.kwo-template,.kwo-binding,.kwo-generate,.kwo-export{--c:var(--skill);--cb:var(--skill-bg)}
.kwo-fallback,.kwo-red-flag{--c:var(--flag);--cb:var(--flag-bg)}
.kwo-skill,.kwo-scenario,.kwo-artifact-skill{counter-reset:kwo-step}
.kwo-step{counter-increment:kwo-step}
.kwo-step>.kwo-label::after{content:" " counter(kwo-step)}
@media print{:root{--bg:#fff;--fg:#000;--muted:#333;--link:#000}
body{max-width:none;padding:0;font-size:11pt}nav.kwo-toc,.kwo-skip{display:none}
a[href^="http"]::after{content:" (" attr(href) ")";font-size:.85em}
div[class^="kwo-"],aside.kwo-callout{break-inside:avoid;background:none!important}pre{white-space:pre-wrap}}
)css";

}  // namespace

// The page policy hashes exactly these bytes, so the view returned here must be the very text
// placed inside the style element.
std::string_view theme_css() { return kCss; }

}  // namespace kwo_html
