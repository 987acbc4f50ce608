"""Properties of every entry point over generated KWO-like, Markdown-like and HTML-like
text: directives, markers, brackets, CRLF and bare CR line ends, non-ASCII text and
control characters. Nothing may raise but the documented errors, and the JSON IR and
the legacy rewrite keep their round-trip guarantees."""
from hypothesis import HealthCheck, given, settings, strategies as st

import vantrel

LEGACY_ERROR = (
    "Parse error: [ParseError { message: \"legacy v1 syntax (@end) is no longer supported; "
    "run 'kwo migrate-syntax <path>' to convert to v2\", span: Span { start: 0, end: 0 } }]"
)
FORMATS = ["html", "markdown", "md", "lml", "lml-compact", "lml-conservative",
           "lml-moderate", "lml-aggressive", "json", "kwo"]

MANY = settings(max_examples=2000, deadline=None,
                suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large])

LINE_ENDS = ["\n", "\r\n", "\r", "\n\n"]
ODD_TEXT = ["é", "日本語", "😀", "e\u0301", "\u05e9\u05dc", "\u00a0", "\u2028", "\u0085",
            "\ufeff", "\x00", "\x07", "\x1b", "\x7f", "\t", "\ud7ff", "\U0010ffff"]

KWO_TOKENS = [
    "@skill", "@/skill", "@scenario", "@/scenario", "@artifact_skill", "@/artifact_skill",
    "@step", "@verify", "@tool", "@example", "@fallback", "@decision", "@redflag", "@output",
    "@section", "@callout", "@claim", "@code", "@note", "@ref", "@fig", "@vid", "@end",
    "@/", "@", "#title: ", "#version: 2", "#", "---", "***", "```", "~~~", "> ", "- ", "* ",
    "1. ", "  ", "    ", ": ", "[", "]", "(", ")", "{", "}", "=", ",", "'", '"', "\\",
    "[type=warning]", "[id=x, order=1]", "(src=a.png, alt=b)", "(src=v.mp4, dur=12.5)",
    "(dur=inf)", "(dur=nan)", "(dur=1e400)", "**", "*", "_", "__", "`", "~~", "![", "](",
    "[x](u)", "|", "<b>", "&amp;",
]
MARKDOWN_TOKENS = [
    "# ", "## ", "###### ", "> ", ">", "- ", "* ", "+ ", "1. ", "2) ", "  ", "    ", "\t",
    "```", "~~~", "```py", "---", "***", "===", "| a | b |", "|---|---|", "|", "*", "**",
    "_", "__", "`", "``", "~~", "[", "]", "(", ")", "![", "](", "[x](u)", "[x]: u", "<div>",
    "</div>", "<!--", "-->", "&amp;", "&#0;", "\\", "<http://a>",
]
HTML_TOKENS = [
    "<html>", "<body>", "<div>", "</div>", "<p>", "</p>", "<span>", "<h1>", "<h2>", "</h2>",
    "<ul>", "<ol>", "<li>", "</ul>", "<blockquote>", "<pre>", "<code>", "</code>", "<table>",
    "<tr>", "<td>", "<th>", "<a href='u'>", "</a>", "<img src=x alt=y>", "<br>", "<hr>",
    "<strong>", "<em>", "<script>", "</script>", "<style>", "<nav>", "<header>", "<footer>",
    "<article>", "<main>", "<section>", "<aside>", "<template>", "<svg>", "<math>",
    "<div role='main'>", "<meta name='description' content='d'>", "<title>", "</title>",
    "<div class='kwo-skill'>", "<section class='kwo-step' id=s>", "<aside class='kwo-callout'>",
    "<div class='kwo-claim'>", "<figure>", "<video src=v>", "<!--", "-->", "<!doctype html>",
    "&amp;", "&#x0;", "&nbsp;", "<", ">", "=", '"', "'", "/",
]


def text_like(tokens):
    piece = st.one_of(
        st.sampled_from(tokens),
        st.sampled_from(LINE_ENDS),
        st.sampled_from(ODD_TEXT),
        st.text(max_size=6),
        st.text(alphabet="abc xyz09", min_size=1, max_size=10),
    )
    return st.lists(piece, max_size=40).map("".join)


kwo_text = text_like(KWO_TOKENS)


def parse_or_legacy(source):
    """The JSON IR, or None when the source holds a legacy closing line."""
    try:
        return vantrel.parse(source)
    except ValueError as error:
        assert str(error) == LEGACY_ERROR
        return None


def has_end_line(text):
    return any(line.strip() == "@end" for line in text.split("\n"))


@MANY
@given(kwo_text)
def test_parse_fails_only_with_the_legacy_error(source):
    ir = parse_or_legacy(source)
    assert (ir is None) == has_end_line(source)


@MANY
@given(kwo_text)
def test_parsed_json_ir_renders_back_to_itself(source):
    ir = parse_or_legacy(source)
    if ir is None or '"duration": null' in ir:  # non-finite durations are written as null
        return
    assert vantrel.render(ir, "json") == ir


@MANY
@given(kwo_text)
def test_migration_is_idempotent(source):
    once = vantrel.migrate_syntax(source)
    if parse_or_legacy(source) is not None:
        assert once == source  # version 2 source is left alone
    # A stray "@end" with nothing open stays and may close a block next time round.
    if not has_end_line(once):
        assert vantrel.migrate_syntax(once) == once


@MANY
@given(kwo_text)
def test_every_format_compiles(source):
    if parse_or_legacy(source) is None:
        return
    for fmt in FORMATS:
        assert isinstance(vantrel.compile(source, fmt), str)


@MANY
@given(text_like(HTML_TOKENS), st.booleans())
def test_import_html_never_raises(page, strip_chrome):
    ir = vantrel.import_html(page, strip_chrome)
    assert vantrel.render(ir, "json") == ir


@MANY
@given(text_like(MARKDOWN_TOKENS))
def test_import_markdown_never_raises(markdown):
    ir = vantrel.import_markdown(markdown)
    assert vantrel.render(ir, "json") == ir


JSON_TOKENS = ['{"blocks": [', '{"metadata": {}, "blocks": []}', '"kind": ', '"type": ',
               '"Paragraph"', '"Text"', '"span": {"start": 0, "end": 0}', '"content": [',
               "[", "]", "{", "}", ",", ":", '"', "null", "true", "1e999", "-0", "\\u0000",
               "\\ud800", "\\"]


@MANY
@given(text_like(JSON_TOKENS), st.sampled_from(FORMATS + ["HTML", ""]))
def test_render_of_any_text_returns_or_names_the_fault(json_ir, fmt):
    try:
        assert isinstance(vantrel.render(json_ir, fmt), str)
    except ValueError as error:
        assert str(error).startswith(("Invalid JSON IR: ", "Unknown format: "))
