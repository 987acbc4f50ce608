"""Main-content extraction: candidate scoring, class and id hints, siblings,
several article and main elements, loose text, hidden and widget elements, the
blocks of the story, metadata, robustness and the `kwo extract` command.

Pages are small fixtures built around one story of several paragraphs; words
in CAPITALS mark what must be kept (STORY...) or dropped (NOISE...).
"""
import json

import pytest

import vantrel
from small_stack import run_on_small_stack
from test_cli import kwo

SENTENCE = ("The council voted on the plan, after a long debate, and the mayor said "
            "the budget would hold, at least for this year, whatever the critics said. ")


def story(mark="STORY", paragraphs=5):
    return "".join(f"<p>{mark}{i} {SENTENCE * 2}</p>" for i in range(paragraphs))


def page(body, head=""):
    return f"<!DOCTYPE html><html><head>{head}</head><body>{body}</body></html>"


def extract(html):
    return json.loads(vantrel.extract(html))


def ir_text(doc):
    out, stack = [], [doc["blocks"]]
    while stack:
        value = stack.pop()
        if isinstance(value, dict):
            for key, item in value.items():
                if key in ("text", "code", "src", "alt") and isinstance(item, str):
                    out.append(item)
                elif isinstance(item, (dict, list)):
                    stack.append(item)
        elif isinstance(value, list):
            stack.extend(reversed(value))
    return " ".join(out)


def text_of(html):
    return ir_text(extract(html))


def block_types(doc):
    types, stack = [], list(doc["blocks"])
    while stack:
        block = stack.pop(0)
        kind = block["kind"]
        types.append(kind["type"])
        stack.extend(kind.get("children", []))
        for item in kind.get("items", []):
            stack.extend(item.get("children", []))
    return types


LINKS = "".join(f'<a href="/s{i}">NOISELINK section {i}</a> ' for i in range(30))


# ---- candidate scoring -------------------------------------------------------------

@pytest.mark.parametrize("body", [
    # a box of links beside the story, no tag or name says which is which
    f"<div>{LINKS}</div><div>{story()}</div><div>{LINKS}</div>",
    # the story deeper in the page than the link boxes
    f"<div><div>{LINKS}</div></div><div><div><div>{story()}</div></div></div>",
    # feed cards before the story, each a short teaser with a link
    "".join(f'<div class="card"><a href="/c{i}">NOISECARD teaser {i}</a><p>Short blurb.</p></div>'
            for i in range(8)) + f"<div>{story()}</div>",
])
def test_scoring_prefers_prose_over_links(body):
    text = text_of(page(body))
    assert "STORY0" in text and "STORY4" in text
    assert "NOISELINK" not in text and "NOISECARD" not in text


@pytest.mark.parametrize("name", [
    'class="comments"', 'id="sidebar"', 'class="promo-box"', 'class="related-posts"',
    'class="share-tools"', 'id="site-footer"', 'class="menu"', 'class="top-ad-break"',
    'class="cookie-banner"', 'class="newsletter-signup"', 'class="social-links"',
])
def test_boilerplate_names_are_dropped(name):
    noise = f"<div {name}><p>NOISEBOX {SENTENCE}</p><p>{SENTENCE}</p></div>"
    text = text_of(page(f'<div class="wrap">{story()}{noise}</div>'))
    assert "STORY0" in text
    assert "NOISEBOX" not in text


def test_content_names_win_between_equal_candidates():
    body = (f'<div class="misc">{story("NOISEEQUAL", 4)}</div>'
            f'<div class="xyz"><p>spacer</p></div>'
            f'<div class="article-body">{story("STORY", 4)}</div>')
    text = text_of(page(body))
    assert "STORY0" in text


def test_link_density_discounts_a_candidate():
    linked = "".join(f'<p><a href="/x{i}">NOISELINKED {SENTENCE}</a></p>' for i in range(6))
    text = text_of(page(f"<div>{linked}</div><div>{story()}</div>"))
    assert "STORY0" in text and "NOISELINKED" not in text


# ---- parents, siblings, several candidates -----------------------------------------

def test_score_reaches_the_parent_of_a_story_split_in_boxes():
    parts = "".join(f"<div class='part'>{story(f'STORY{k}X', 2)}</div>" for k in range(4))
    text = text_of(page(f"<nav>{LINKS}</nav><div id='outer'>{parts}</div>"))
    assert all(f"STORY{k}X0" in text for k in range(4))


def test_siblings_that_read_as_prose_join_the_story():
    body = (f"<div><div>{story()}</div>"
            f"<p>STORYSIBLING {SENTENCE}</p>"
            f"<div>{LINKS}</div></div>")
    text = text_of(page(body))
    assert "STORYSIBLING" in text and "NOISELINK" not in text


@pytest.mark.parametrize("body", [
    # the first article is a teaser, the second the story
    f'<article><a href="/t">NOISETEASER read more</a></article><article>{story()}</article>',
    # the first main element wraps an advertisement
    f'<main><p>NOISEAD buy now</p></main><main>{story()}</main>',
    # a microdata shell around a comment, then the story
    f'<article itemscope><p>NOISECOMMENT great post</p></article><div>{story()}</div>',
])
def test_the_article_is_not_simply_the_first_one(body):
    text = text_of(page(body))
    assert "STORY0" in text and "NOISE" not in text


# ---- loose text, hidden parts, widgets ---------------------------------------------

def test_text_and_breaks_directly_in_a_container_become_paragraphs():
    loose = "<br><br>".join(f"STORYLOOSE{i} {SENTENCE * 2}" for i in range(4))
    doc = extract(page(f"<div>{LINKS}</div><div id='text'>{loose}</div>"))
    paragraphs = [b for b in doc["blocks"] if b["kind"]["type"] == "Paragraph"]
    assert len(paragraphs) == 4
    assert "STORYLOOSE3" in ir_text(doc)


def test_a_single_break_stays_inside_its_paragraph():
    doc = extract(page(f"<div>STORYA {SENTENCE * 4}<br>STORYB {SENTENCE * 4}</div>"))
    paragraphs = [b for b in doc["blocks"] if b["kind"]["type"] == "Paragraph"]
    assert len(paragraphs) == 1
    assert any(i["type"] == "HardBreak" for i in paragraphs[0]["kind"]["content"])


@pytest.mark.parametrize("hidden", [
    "<p hidden>NOISEHIDDEN</p>",
    '<p aria-hidden="true">NOISEHIDDEN</p>',
    '<p style="display: none">NOISEHIDDEN</p>',
    '<div style="color:red;DISPLAY:NONE"><p>NOISEHIDDEN</p></div>',
    '<p style="visibility:hidden">NOISEHIDDEN</p>',
])
def test_hidden_elements_are_dropped(hidden):
    text = text_of(page(f"<article>{story()}{hidden}</article>"))
    assert "STORY0" in text and "NOISEHIDDEN" not in text


def test_a_page_hidden_whole_behind_a_dialog_still_gives_its_story():
    body = (f'<div id="app" aria-hidden="true"><article>{story()}</article></div>'
            '<div role="dialog"><p>NOISEDIALOG We value your privacy.</p><button>OK</button></div>')
    text = text_of(page(body))
    assert "STORY0" in text and "NOISEDIALOG" not in text


@pytest.mark.parametrize("widget", [
    '<form><label>NOISEFORM name</label><input value="x"><button>NOISEBUTTON</button></form>',
    "<button>NOISEBUTTON share</button>",
    '<div class="share-buttons"><a href="/tw">NOISESHARE Tweet</a></div>',
    '<div id="cookie-consent"><p>NOISECOOKIE We use cookies, to improve, your visit.</p></div>',
    "<select><option>NOISEOPTION</option></select><textarea>NOISETEXTAREA</textarea>",
    "<iframe>NOISEFRAME</iframe>",
])
def test_forms_buttons_and_widgets_are_dropped(widget):
    text = text_of(page(f"<article>{story()}{widget}</article>"))
    assert "STORY0" in text and "NOISE" not in text


@pytest.mark.parametrize("element", [
    "<script>var NOISESCRIPT = 1;</script>", "<style>.NOISESTYLE{}</style>",
    "<noscript>NOISENOSCRIPT</noscript>", "<template><p>NOISETEMPLATE</p></template>",
])
def test_script_style_noscript_template_never_give_text(element):
    text = text_of(page(f"<div>{element}{story()}{element}</div>{element}"))
    assert "STORY0" in text and "NOISE" not in text


# ---- the blocks of the story --------------------------------------------------------

def test_the_blocks_of_the_story_are_kept():
    body = (f"<article>{story(paragraphs=3)}"
            "<h2>STORYHEADING</h2>"
            "<ul><li>STORYITEM one</li><li>two</li></ul>"
            "<table><thead><tr><th>Year</th><th>Count</th></tr></thead>"
            "<tbody><tr><td>STORYCELL</td><td>1</td></tr></tbody></table>"
            '<pre><code class="language-py">print("STORYCODE")</code></pre>'
            "<blockquote><p>STORYQUOTE said someone, once.</p></blockquote>"
            '<figure><img src="/a.png" alt="STORYALT"><figcaption>STORYCAPTION</figcaption></figure>'
            f"{story('STORYEND', 2)}</article>")
    doc = extract(page(body))
    types = block_types(doc)
    for kind in ("Section", "List", "Table", "CodeBlock", "BlockQuote", "Figure", "Paragraph"):
        assert kind in types
    text = ir_text(doc)
    for word in ("STORYHEADING", "STORYITEM", "STORYCELL", "STORYCODE", "STORYQUOTE",
                 "STORYALT", "STORYCAPTION", "STORYEND0"):
        assert word in text


@pytest.mark.parametrize("body, kind", [
    # the story in a cell of a layout table
    (f"<table><tr><td>{LINKS}</td><td>{story()}</td></tr></table>", "Paragraph"),
    # a cell with loose text chosen on its own
    (f"<table><tr><td>{LINKS}</td><td>STORY0 {SENTENCE * 6}</td></tr></table>", "Paragraph"),
    # text directly in a list, outside its items
    (f"<article>{story()}<ul><i>STORYLOOSE in a list</i></ul></article>", "Paragraph"),
    (f"<article>{story()}<ul><li>item</li>STORYLOOSE after it</ul></article>", "List"),
    # a figure that holds a quote, not an image
    (f"<article>{story()}<figure><blockquote>STORYLOOSE quoted</blockquote>"
     "<figcaption>who</figcaption></figure></article>", "BlockQuote"),
])
def test_text_outside_the_expected_places_is_kept(body, kind):
    doc = extract(page(body))
    text = ir_text(doc)
    assert "STORY0" in text
    if "STORYLOOSE" in body:
        assert "STORYLOOSE" in text
    assert kind in block_types(doc)


def test_a_data_table_stays_a_table():
    rows = "".join(f"<tr><td>r{i}</td><td>{i}</td><td>x</td></tr>" for i in range(12))
    doc = extract(page(f"<article>{story()}<table>{rows}</table></article>"))
    assert "Table" in block_types(doc)


@pytest.mark.parametrize("image, kept, dropped", [
    ('<img src="data:image/gif;base64,R0lGOD" data-src="/real.jpg" alt="photo">', "/real.jpg",
     "data:"),
    ('<img data-srcset="/small.jpg 1x, /big.jpg 2x">', "/small.jpg", "/big.jpg"),
    # the real image in a noscript after its placeholder
    ('<img src="data:image/gif;base64,R0lGOD"><noscript><img src="/ns.jpg"></noscript>',
     "/ns.jpg", "data:"),
    ('<noscript><p>NOISENOSCRIPT</p><img src="/x.jpg"></noscript>', "STORY0", "NOISENOSCRIPT"),
])
def test_lazy_images_get_their_real_source(image, kept, dropped):
    text = text_of(page(f"<article>{story()}<div>{image}</div></article>"))
    assert kept in text and dropped not in text


def test_the_heading_that_repeats_the_title_is_dropped():
    head = "<title>Council passes the budget plan | Daily News</title>"
    doc = extract(page(f"<article><h1>Council passes the budget plan</h1>{story()}</article>", head))
    assert "Council passes" not in ir_text(doc)
    assert doc["metadata"]["title"] == "Council passes the budget plan"


# ---- metadata ------------------------------------------------------------------------

JSON_LD = ('<script type="application/ld+json">{"@context": "https://schema.org", "@graph": ['
           '{"@type": "WebSite", "name": "Site"}, {"@type": "NewsArticle", "headline": "LD headline",'
           ' "author": [{"@type": "Person", "name": "Ann Lee"}, {"name": "Bo Chan"}],'
           ' "datePublished": "2024-05-01T10:00:00Z", "description": "LD summary",'
           ' "publisher": {"@type": "Organization", "name": "LD Times"}}]}</script>')


@pytest.mark.parametrize("head, html_attrs, expected", [
    ('<meta property="og:title" content="OG title"><title>Doc title - Site</title>',
     "", {"title": "OG title"}),
    (JSON_LD + '<meta property="og:title" content="OG title">', "",
     {"title": "LD headline", "author": "Ann Lee, Bo Chan", "published": "2024-05-01T10:00:00Z",
      "summary": "LD summary", "site_name": "LD Times"}),
    ("<title>A long story title here | The Site</title>", "",
     {"title": "A long story title here"}),
    ('<title>Story title here - Daily</title><meta property="og:site_name" content="Daily">', "",
     {"title": "Story title here", "site_name": "Daily"}),
    ('<title>Short | Site</title>', "", {"title": "Short | Site"}),
    ('<meta name="author" content="Jane Roe"><meta property="article:published_time" '
     'content="2023-01-02"><meta name="description" content="Plain summary">', "",
     {"author": "Jane Roe", "published": "2023-01-02", "summary": "Plain summary"}),
    ('<meta property="og:description" content="OG summary">'
     '<meta name="description" content="Plain summary">', "", {"summary": "OG summary"}),
    ('<link rel="canonical" href="https://ex.com/a"><meta property="og:url" content="https://ex.com/b">',
     ' lang="fr-CA"', {"url": "https://ex.com/a", "language": "fr-CA"}),
    ('<meta property="dc:title og:title" content="Shared title">', "", {"title": "Shared title"}),
    ('<meta name="author" content="https://ex.com/people/x">', "", {"author": None}),
    ('<script type="application/ld+json">{not json</script>', "", {"author": None}),
])
def test_metadata(head, html_attrs, expected):
    html = f"<!DOCTYPE html><html{html_attrs}><head>{head}</head><body><article>{story()}</article></body></html>"
    metadata = extract(html)["metadata"]
    assert metadata["_kwo_import_mode"] == "extract"
    assert metadata["_kwo_source_format"] == "html"
    for key, value in expected.items():
        assert metadata.get(key) == value


def test_title_falls_back_to_the_first_heading():
    metadata = extract(page(f"<h1>Only heading</h1><div>{story()}</div>"))["metadata"]
    assert metadata["title"] == "Only heading"


# ---- robustness ----------------------------------------------------------------------

@pytest.mark.parametrize("html", [
    "", "   ", "plain text only", "<html>", "<body></body>", "<p>", "\x00\ufffd<\x01>",
    "<table><tr><td>" * 200, "<a><b><i>" * 300 + "x", "<br>" * 5000,
    '<script type="application/ld+json">' + "[" * 5000 + "</script>",
])
def test_odd_pages_give_a_document(html):
    doc = extract(html)
    assert doc["metadata"]["_kwo_import_mode"] == "extract"
    assert isinstance(doc["blocks"], list)


@pytest.mark.parametrize("tag", ["div", "section", "blockquote", "span", "li", "table", "p"])
def test_deep_pages_keep_their_text_on_a_small_stack(tag):
    html = f"<{tag}>" * 3000 + "STORYDEEP, " * 20
    doc = run_on_small_stack(lambda: json.loads(vantrel.extract(html)))
    assert "STORYDEEP" in ir_text(doc)


def test_extract_takes_a_string():
    with pytest.raises(TypeError):
        vantrel.extract(b"<p>bytes</p>")


# ---- kwo extract ---------------------------------------------------------------------

ARTICLE_PAGE = page(f"<nav>{LINKS}</nav><article>{story()}</article>",
                    "<title>The budget story in full | Site</title>")


def test_cli_extracts_to_each_format(tmp_path):
    source = tmp_path / "page.html"
    source.write_text(ARTICLE_PAGE, encoding="utf-8")
    as_json = kwo("extract", "--to", "json", source)
    assert as_json.returncode == 0, as_json.stderr
    assert json.loads(as_json.stdout) == extract(ARTICLE_PAGE)
    for fmt in ("markdown", "html", "lml"):
        result = kwo("extract", "--to", fmt, source)
        assert result.returncode == 0, result.stderr
        assert "STORY0" in result.stdout and "NOISELINK" not in result.stdout


def test_cli_output_equals_the_module(tmp_path):
    source = tmp_path / "page.html"
    source.write_text(ARTICLE_PAGE, encoding="utf-8")
    result = kwo("extract", "--to", "markdown", source)
    expected = vantrel.render(vantrel.extract(ARTICLE_PAGE), "markdown")
    assert result.stdout.rstrip("\n") == expected.rstrip("\n")


def test_cli_reads_standard_input():
    result = kwo("extract", "--to", "markdown", "-", stdin=ARTICLE_PAGE)
    assert result.returncode == 0, result.stderr
    assert "STORY0" in result.stdout


def test_cli_batch_into_a_folder(tmp_path):
    pages = tmp_path / "pages"
    pages.mkdir()
    for i in range(4):
        (pages / f"p{i}.html").write_text(ARTICLE_PAGE.replace("STORY0", f"STORYPAGE{i}"),
                                          encoding="utf-8")
    (pages / "notes.txt").write_text("not a page", encoding="utf-8")
    out = tmp_path / "out"
    result = kwo("extract", "-j", "2", "--to", "markdown", "-o", out, pages)
    assert result.returncode == 0, result.stderr
    written = sorted(p.name for p in out.rglob("*.md"))
    assert written == [f"p{i}.md" for i in range(4)]
    assert "STORYPAGE2" in (next(out.rglob("p2.md"))).read_text(encoding="utf-8")


@pytest.mark.parametrize("args, message", [
    (["--to", "nope", "x.html"], "Unknown format: nope"),
    (["missing.html"], "missing.html"),
])
def test_cli_errors(args, message):
    result = kwo("extract", *args)
    assert result.returncode != 0
    assert message in result.stderr
    assert len(result.stderr.strip().splitlines()) == 1
