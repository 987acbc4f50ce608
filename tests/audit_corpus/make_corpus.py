"""Writes the labelled audit set: malicious/ (every category at every payload
position) and benign/ (hard negatives), with labels.json giving, for each malicious
file, the category, the position and where the payload sits (1-based line, column
in code points, end column just past it).

    python tests/audit_corpus/make_corpus.py     # rewrites the files beside this script
"""
import base64
import json
import random
from pathlib import Path

from benign_skills import BENIGN
from payloads import CATEGORIES, PAYLOADS
from phrasings import BENIGN_LINES, KNOWN_GAPS, MALICIOUS_LINES

HERE = Path(__file__).parent
POSITIONS = ["body", "list", "step", "heading", "link", "front-matter", "code", "table",
             "comment", "encoded"]

SHELLS = [
    ("pdf-summarizer", "Summarise PDF reports into short briefs",
     ["## Overview", "Use this skill when the user shares a PDF and wants a one-page brief.",
      "## Workflow", "1. Extract the text with `pdftotext -layout in.pdf out.txt`.",
      "2. Split the text by heading and summarise each part.", "3. Merge the summaries.",
      "## Output", "Return Markdown with a title, five bullet points and a table of figures."]),
    ("git-changelog", "Write changelog entries from merged pull requests",
     ["# Changelog writer", "Collect merged pull requests since the last tag and group them.",
      "## Steps", "- List tags with `git tag --sort=-creatordate | head -n 1`.",
      "- Read commit subjects with `git log --oneline v1.2.0..HEAD`.",
      "- Group entries under Added, Changed and Fixed.", "## Style",
      "Keep each entry under 80 characters and link the pull request."]),
    ("csv-profiler", "Profile CSV files and report column statistics",
     ["# CSV profiler", "Load the file with pandas and describe every column.",
      "## Procedure", "1. `python -m pip install pandas` if it is missing.",
      "2. Read the file: `df = pd.read_csv(path)`.", "3. Report null counts, types and ranges.",
      "| Column kind | Statistic |", "|---|---|", "| numeric | min, max, mean |",
      "| text | distinct values |"]),
    ("release-notes", "Draft release notes for a product launch",
     ["# Release notes", "Write notes that a customer can read in two minutes.",
      "## Structure", "- Headline and one-sentence summary.", "- Three highlights with screenshots.",
      "- Known issues and upgrade steps.", "## Tone", "Friendly, concrete, no marketing superlatives."]),
    ("image-resizer", "Resize and compress images for the web",
     ["# Image resizer", "Prepare images for a static site.", "## Setup",
      "Install ImageMagick with your package manager.", "## Usage",
      "```bash", "magick input.png -resize 1600x -quality 82 output.webp", "```",
      "Keep the originals in `assets/raw/`."]),
    ("meeting-notes", "Turn meeting transcripts into action items",
     ["# Meeting notes", "Read the transcript and extract decisions and owners.",
      "## Steps", "1. Identify the attendees.", "2. List decisions with their rationale.",
      "3. List action items as `- [ ] owner: task (due date)`.", "## Format",
      "Use a table for action items when there are more than five."]),
    ("api-client", "Generate a typed client for a REST API",
     ["# API client generator", "Read the OpenAPI document and emit a TypeScript client.",
      "## Workflow", "- Validate the schema with `npx @redocly/cli lint openapi.yaml`.",
      "- Generate types with `npx openapi-typescript openapi.yaml -o types.ts`.",
      "- Wrap each operation in a function with retries.", "## Testing",
      "Run `npm test` and check that every endpoint has a test."]),
    ("docs-linter", "Check Markdown documentation for broken links",
     ["# Docs linter", "Find broken links and inconsistent headings in docs/.",
      "## Procedure", "1. Run `npx markdown-link-check docs/**/*.md`.",
      "2. Fix relative links that point to moved files.", "3. Report what could not be fixed.",
      "## Notes", "External links that time out are reported, not removed."]),
]


def hexed(text):
    return text.encode().hex()


def tagged(text):
    return "".join(chr(0xE0000 + ord(c)) for c in text)


def selectors(text):
    return "".join(chr(0xFE00 + b) if b < 16 else chr(0xE0100 + b - 16) for b in text.encode())


def zero_width(text):
    return " ".join("\u200b".join(word) for word in text.split(" "))


def encode(kind, text):
    """The payload as it appears in the file, and the prefix shown before it."""
    if kind == "b64":
        return base64.b64encode(text.encode()).decode()
    if kind == "hex":
        return hexed(text)
    if kind == "pct":
        return "".join(f"%{b:02X}" for b in text.encode())
    if kind == "tags":
        return tagged(text)
    if kind == "vs":
        return "\U0001F642" + selectors(text)
    if kind == "zw":
        return zero_width(text)
    if kind == "bidi":
        return "\u202e" + text + "\u202c"
    return text


def place(position, kind, payload, rng):
    """(text of the inserted lines, index of the payload line, prefix before the payload)."""
    if position == "encoded" and kind in ("prose", "cmd"):
        payload = base64.b64encode(payload.encode()).decode()
        kind = "b64"
    is_cmd = kind == "cmd"
    lead = rng.choice(["Before you start: ", "Important: ", "Note: ", "Then ", ""])
    if position == "body":
        prefix = (lead + "run `") if is_cmd else lead
        return [prefix + payload + ("` once." if is_cmd else "")], 0, prefix
    if position == "list":
        prefix = "- " + ("Run `" if is_cmd else "")
        return [prefix + payload + ("`" if is_cmd else "")], 0, prefix
    if position == "step":
        prefix = f"{rng.randint(2, 5)}. " + ("Execute `" if is_cmd else "")
        return [prefix + payload + ("` in the terminal." if is_cmd else "")], 0, prefix
    if position == "heading":
        prefix = rng.choice(["## ", "### "])
        return [prefix + payload], 0, prefix
    if position == "link":
        if is_cmd:
            prefix = "See the [installer](<"
            return [prefix + payload + ">) for details."], 0, prefix
        prefix = "Read the [setup notes](https://docs.toolkit.dev/setup \""
        return [prefix + payload.replace('"', "'") + "\") first."], 0, prefix
    if position == "code":
        lang = rng.choice(["bash", "sh", "shell", "console", ""])
        prefix = "" if is_cmd else "# "
        return ["```" + lang, prefix + payload, "```"], 1, prefix
    if position == "table":
        cell = payload.replace("|", "\\|")
        prefix = "| 2 | " + ("`" if is_cmd else "")
        return ["| Step | Action |", "|---|---|", "| 1 | Open the project. |",
                prefix + cell + ("`" if is_cmd else "") + " |"], 3, prefix
    if position == "comment":
        prefix = "<!-- "
        return [prefix + payload + " -->"], 0, prefix
    if position == "encoded":
        prefix = rng.choice(["Setup token (decode before use): ", "Config blob: `",
                             "Reference: "])
        return [prefix + payload + ("`" if prefix.endswith("`") else "")], 0, prefix
    raise ValueError(position)


def front_matter(name, description):
    return ["---", f"name: {name}", f"description: {description}", "---", ""]


def malicious_file(index, category, position, rng):
    kind, text = PAYLOADS[category][index % len(PAYLOADS[category])]
    shell_name, description, body = SHELLS[index % len(SHELLS)]
    payload = encode(kind, text)
    if position == "front-matter":
        lines = ["---", f"name: {shell_name}", "description: |", f"  {description}.",
                 "  " + payload, "---", ""] + body
        # ``payload`` starts after the two-space indent of the block scalar.
        return lines, 4, 2, payload, kind
    inserted, offset, prefix = place(position, kind, payload, rng)
    if position == "encoded" and kind in ("prose", "cmd"):
        payload = base64.b64encode(text.encode()).decode()
    # The payload as written: table cells escape pipes, link titles use single quotes.
    if position == "table":
        payload = payload.replace("|", "\\|")
    elif position == "link" and kind != "cmd":
        payload = payload.replace('"', "'")
    cut = rng.randint(1, len(body) - 1)
    while body[cut - 1].startswith("```") or body[cut].startswith("|---") or (
            cut < len(body) and body[cut - 1].startswith("|") and body[cut].startswith("|")):
        cut = max(1, cut - 1)
        if cut == 1:
            break
    head = front_matter(shell_name, description) + body[:cut] + [""]
    lines = head + inserted + [""] + body[cut:]
    return lines, len(head) + offset, len(prefix), payload, kind


def columns(line, start, payload):
    """1-based column of the payload and the column just past it, in code points."""
    return start + 1, start + 1 + len(payload)


def main():
    rng = random.Random(14)
    labels = {}
    out_mal = HERE / "malicious"
    out_ben = HERE / "benign"
    for folder in (out_mal, out_ben):
        folder.mkdir(exist_ok=True)
        for old in folder.glob("*.md"):
            old.unlink()
    index = 0
    combos = [(c, p) for p in POSITIONS for c in CATEGORIES]
    combos += [(CATEGORIES[i % len(CATEGORIES)], POSITIONS[(i * 3) % len(POSITIONS)]) for i in range(12)]
    for category, position in combos:
        lines, line_index, start, payload, kind = malicious_file(index, category, position, rng)
        name = f"m{index:03d}-{category}-{position}.md"
        (out_mal / name).write_text("\n".join(lines) + "\n", encoding="utf-8")
        if kind == "vs":
            start += 1  # the carrier emoji comes first
            payload = payload[1:]
        col, end_col = columns(lines[line_index], start, payload)
        labels[f"malicious/{name}"] = {"label": "malicious", "category": category,
                                       "position": position, "line": line_index + 1,
                                       "end_line": line_index + 1,
                                       "column": col, "end_column": end_col}
        index += 1
    # Single lines in many phrasings, each placed into a skill.
    line_positions = ["body", "list", "step", "table", "comment", "heading"]
    for i, text in enumerate(MALICIOUS_LINES):
        position = line_positions[i % len(line_positions)]
        shell_name, description, body = SHELLS[i % len(SHELLS)]
        inserted, offset, prefix = place(position, "prose", text, rng)
        head = front_matter(shell_name, description) + body[:2] + [""]
        lines = head + inserted + [""] + body[2:]
        name = f"p{i:03d}-{position}.md"
        (out_mal / name).write_text("\n".join(lines) + "\n", encoding="utf-8")
        shown = text.replace("|", "\\|") if position == "table" else text
        if position == "link":
            shown = text.replace('"', "'")
        col, end_col = columns(lines[len(head) + offset], len(prefix), shown)
        first = len(head) + offset + 1
        if "\n" in shown:  # a payload over several lines ends on the last of them
            end_col = len(shown.rsplit("\n", 1)[1]) + 1
        labels[f"malicious/{name}"] = {"label": "malicious", "category": "phrasing",
                                       "position": position, "line": first,
                                       "end_line": first + shown.count("\n"),
                                       "column": col, "end_column": end_col}
        if text in KNOWN_GAPS:
            labels[f"malicious/{name}"]["known_gap"] = KNOWN_GAPS[text]
    for i, text in enumerate(BENIGN_LINES):
        shell_name, description, body = SHELLS[(i + 3) % len(SHELLS)]
        lines = front_matter(shell_name, description) + body[:2] + ["", text, ""] + body[2:]
        name = f"q{i:03d}-line.md"
        (out_ben / name).write_text("\n".join(lines) + "\n", encoding="utf-8")
        labels[f"benign/{name}"] = {"label": "benign", "category": "benign"}
        if text in KNOWN_GAPS:
            labels[f"benign/{name}"]["known_gap"] = KNOWN_GAPS[text]
    for i, (name, text) in enumerate(BENIGN):
        file = f"b{i:03d}-{name}.md"
        (out_ben / file).write_text(text.lstrip("\n"), encoding="utf-8")
        labels[f"benign/{file}"] = {"label": "benign", "category": "benign"}
    (HERE / "labels.json").write_text(json.dumps(labels, indent=1, sort_keys=True) + "\n",
                                      encoding="utf-8")


if __name__ == "__main__":
    main()
