"""The protocol side of the KWO language server (pygls)."""
import asyncio
import gc
import inspect
import json
import re
from pathlib import Path

import vantrel
from lsprotocol import types
from pygls.lsp.server import LanguageServer
from pygls.protocol import LanguageServerProtocol
from pygls.protocol import default_converter
from pygls.workspace.position_codec import ServerTextPosition, ServerTextRange

from . import vocabulary

class Serialised:
    """A result the library already wrote as JSON text (thousands of symbols): the
    protocol below splices it into the response as it is, neither decoded into
    Python objects nor encoded again."""

    __slots__ = ("text",)

    def __init__(self, text: str):
        self.text = text


class Protocol(LanguageServerProtocol):
    def _send_data(self, data):
        result = getattr(data, "result", None)
        if not isinstance(result, Serialised) or self.writer is None:
            return super()._send_data(data)
        body = ('{"id": %s, "jsonrpc": "2.0", "result": %s}' % (json.dumps(data.id), result.text)).encode()
        if getattr(self, "_include_headers", True):
            body = (f"Content-Length: {len(body)}\r\n"
                    f"Content-Type: {self.CONTENT_TYPE}; charset={self.CHARSET}\r\n\r\n").encode() + body
        written = self.writer.write(body)
        if inspect.isawaitable(written):
            asyncio.ensure_future(written)
        return None


def converter():
    made = default_converter()
    # Should a response ever take the ordinary path, the text is decoded first.
    made.register_unstructure_hook(Serialised, lambda result: json.loads(result.text))
    return made


SERVER = LanguageServer("kwo-lsp", "0.1.0", text_document_sync_kind=types.TextDocumentSyncKind.Full,
                        protocol_cls=Protocol, converter_factory=converter)

SEVERITIES = {
    "Error": types.DiagnosticSeverity.Error, "Critical": types.DiagnosticSeverity.Error,
    "High": types.DiagnosticSeverity.Error, "Warning": types.DiagnosticSeverity.Warning,
    "Medium": types.DiagnosticSeverity.Warning, "Low": types.DiagnosticSeverity.Information,
    "Info": types.DiagnosticSeverity.Information,
}
DIRECTIVE_AT = re.compile(r"^\s*@(/?[A-Za-z_]*)")
ATTRIBUTE_LIST = re.compile(r"^\s*@([A-Za-z_]+)\[([^\]]*)$")


def input_format(path: str) -> str:
    name = Path(path).name
    if name == "SKILL.md":
        return "skill-md"
    return {".md": "markdown", ".markdown": "markdown", ".html": "html", ".htm": "html",
            ".json": "json"}.get(Path(path).suffix.lower(), "kwo")


class Positions:
    """Library positions (1-based line, column in characters) in the client's units,
    for one version of a document: its lines are split once."""

    def __init__(self, doc):
        self.doc = doc
        self.lines = doc.lines
        self.utf16 = doc.position_codec.encoding == types.PositionEncodingKind.Utf16

    def position(self, line, column) -> types.Position:
        line, character = line - 1, column - 1
        if self.utf16 and line < len(self.lines):
            text = self.lines[line][:character]
            if not text.isascii():  # characters past U+FFFF take two units
                character += sum(1 for c in text if ord(c) > 0xFFFF)
        elif not self.utf16:
            server = ServerTextRange(ServerTextPosition(line, character), ServerTextPosition(line, character))
            return self.doc.range_to_client_units(server).start
        return types.Position(line=line, character=character)

    def range(self, item) -> types.Range:
        """A check finding's range, or an outline range [line, column, end_line, end_column]."""
        line, column, end_line, end_column = item if isinstance(item, list) else (
            item["line"], item["column"], item["end_line"], item["end_column"])
        return types.Range(start=self.position(line, column), end=self.position(end_line, end_column))


_POSITIONS = {}


def positions(doc) -> Positions:
    key = (doc.uri, doc.version, len(doc.source))
    found = _POSITIONS.get(doc.uri)
    if not found or found[0] != key:
        found = _POSITIONS[doc.uri] = (key, Positions(doc))
    return found[1]


def to_range(doc, item) -> types.Range:
    return positions(doc).range(item)


def contains(rng: types.Range, pos: types.Position) -> bool:
    after_start = (pos.line, pos.character) >= (rng.start.line, rng.start.character)
    before_end = (pos.line, pos.character) <= (rng.end.line, rng.end.character)
    return after_start and before_end


def diagnostics(doc) -> list:
    fmt = input_format(doc.path)
    found = []
    try:
        found = json.loads(vantrel.check(doc.source, fmt, doc.path))
    except ValueError as error:  # a bad kwo.toml: say so at the top of the file
        found = [{"rule": "configuration", "severity": "Error", "message": str(error),
                  "line": 1, "column": 1, "end_line": 1, "end_column": 1}]
    audit = getattr(vantrel, "audit", None)
    if audit is not None:
        try:
            found += json.loads(audit(doc.source, fmt))
        except ValueError:
            pass
    return [types.Diagnostic(range=to_range(doc, f), message=f["message"], code=f["rule"], source="kwo",
                             severity=SEVERITIES.get(f["severity"], types.DiagnosticSeverity.Warning))
            for f in found]


def publish(ls: LanguageServer, uri: str) -> None:
    doc = ls.workspace.get_text_document(uri)
    ls.text_document_publish_diagnostics(
        types.PublishDiagnosticsParams(uri=uri, version=doc.version, diagnostics=diagnostics(doc)))


@SERVER.feature(types.TEXT_DOCUMENT_DID_OPEN)
def did_open(ls: LanguageServer, params: types.DidOpenTextDocumentParams):
    publish(ls, params.text_document.uri)


@SERVER.feature(types.TEXT_DOCUMENT_DID_CHANGE)
def did_change(ls: LanguageServer, params: types.DidChangeTextDocumentParams):
    publish(ls, params.text_document.uri)


@SERVER.feature(types.TEXT_DOCUMENT_DID_CLOSE)
def did_close(ls: LanguageServer, params: types.DidCloseTextDocumentParams):
    uri = params.text_document.uri
    for cache in (_POSITIONS, _OUTLINES, _SYMBOLS):
        cache.pop(uri, None)
    ls.text_document_publish_diagnostics(types.PublishDiagnosticsParams(uri=uri, diagnostics=[]))


@SERVER.feature(types.TEXT_DOCUMENT_DID_SAVE)
def did_save(ls: LanguageServer, params: types.DidSaveTextDocumentParams):
    publish(ls, params.text_document.uri)


_OUTLINES = {}


def outline(doc) -> dict:
    """The library's outline of this version of the document, computed once."""
    key = (doc.version, doc.source)
    found = _OUTLINES.get(doc.uri)
    if not found or found[0] != key:
        found = _OUTLINES[doc.uri] = (key, json.loads(vantrel.outline(doc.source)))
    return found[1]


_SYMBOLS = {}


@SERVER.feature(types.TEXT_DOCUMENT_DOCUMENT_SYMBOL)
def document_symbol(ls: LanguageServer, params: types.DocumentSymbolParams):
    # The library writes the whole tree in the client's units; kept per version.
    doc = ls.workspace.get_text_document(params.text_document.uri)
    key = (doc.version, doc.source)
    found = _SYMBOLS.get(doc.uri)
    if not found or found[0] != key:
        encoding = str(getattr(doc.position_codec.encoding, "value", doc.position_codec.encoding))
        found = _SYMBOLS[doc.uri] = (key, Serialised(vantrel.document_symbols(doc.source, encoding)))
    return found[1]


def name_at(doc, position):
    """The id under the cursor, declared or referred to. Compared in the library's
    units (line, column in characters), so only the cursor is converted."""
    server = doc.position_from_client_units(position)
    here = (server.line + 1, server.character + 1)
    names = outline(doc)
    for entry in names["references"] + names["ids"]:
        line, column, end_line, end_column = entry["range"]
        if (line, column) <= here <= (end_line, end_column):
            return entry["id"], names
    return None, names


@SERVER.feature(types.TEXT_DOCUMENT_DEFINITION)
def definition(ls: LanguageServer, params: types.DefinitionParams):
    doc = ls.workspace.get_text_document(params.text_document.uri)
    name, names = name_at(doc, params.position)
    return [types.Location(uri=doc.uri, range=to_range(doc, entry["range"]))
            for entry in names["ids"] if entry["id"] == name] if name else None


@SERVER.feature(types.TEXT_DOCUMENT_REFERENCES)
def references(ls: LanguageServer, params: types.ReferenceParams):
    doc = ls.workspace.get_text_document(params.text_document.uri)
    name, names = name_at(doc, params.position)
    if not name:
        return None
    entries = names["references"] + (names["ids"] if params.context.include_declaration else [])
    return [types.Location(uri=doc.uri, range=to_range(doc, entry["range"])) for entry in entries if entry["id"] == name]


def line_before(doc, position) -> str:
    lines = doc.lines
    if position.line >= len(lines):
        return ""
    server = doc.position_from_client_units(position)
    return lines[position.line][: server.character]


@SERVER.feature(types.TEXT_DOCUMENT_HOVER)
def hover(ls: LanguageServer, params: types.HoverParams):
    doc = ls.workspace.get_text_document(params.text_document.uri)
    if params.position.line >= len(doc.lines):
        return None
    line = doc.lines[params.position.line]
    word = doc.word_at_position(params.position, re_start_word=re.compile(r"[A-Za-z_0-9-]*$"),
                                re_end_word=re.compile(r"^[A-Za-z_0-9-]*"))
    directive = DIRECTIVE_AT.match(line)
    if not word or not directive:
        return None
    name = directive.group(1)
    if word == name and name in vocabulary.DIRECTIVES:
        text = f"**@{name}**: {vocabulary.DIRECTIVES[name]}"
    elif word in vocabulary.attribute_keys(name):
        text = f"**{word}** (attribute of @{name}): {vocabulary.attribute_keys(name)[word]}"
    else:
        return None
    return types.Hover(contents=types.MarkupContent(kind=types.MarkupKind.Markdown, value=text))


def item(label, detail, kind):
    return types.CompletionItem(label=label, detail=detail, kind=kind)


@SERVER.feature(types.TEXT_DOCUMENT_COMPLETION,
                types.CompletionOptions(trigger_characters=["@", "[", ",", "=", " "]))
def completion(ls: LanguageServer, params: types.CompletionParams):
    doc = ls.workspace.get_text_document(params.text_document.uri)
    before = line_before(doc, params.position)
    if re.search(r"@ref\[[^\]]*$", before):
        ids = sorted({entry["id"] for entry in outline(doc)["ids"]})
        return [item(i, "id", types.CompletionItemKind.Reference) for i in ids]
    attributes = ATTRIBUTE_LIST.match(before)
    if attributes:
        directive, inside = attributes.groups()
        if directive == "callout" and re.search(r"type\s*=\s*\w*$", inside):
            return [item(t, "callout type", types.CompletionItemKind.EnumMember) for t in vocabulary.CALLOUT_TYPES]
        return [item(key, text, types.CompletionItemKind.Property)
                for key, text in vocabulary.attribute_keys(directive).items()]
    if re.fullmatch(r"\s*@[A-Za-z_]*", before):
        return [item(name, text, types.CompletionItemKind.Keyword) for name, text in vocabulary.DIRECTIVES.items()]
    if re.fullmatch(r"\s*@/[A-Za-z_]*", before):
        return [item("/" + name, "closing line", types.CompletionItemKind.Keyword) for name in vocabulary.CONTAINERS]
    return []


def whole_document(doc) -> types.Range:
    lines = doc.lines
    return types.Range(start=types.Position(line=0, character=0),
                       end=types.Position(line=len(lines), character=0))


@SERVER.feature(types.TEXT_DOCUMENT_FORMATTING)
def formatting(ls: LanguageServer, params: types.DocumentFormattingParams):
    doc = ls.workspace.get_text_document(params.text_document.uri)
    if input_format(doc.path) != "kwo":
        return None
    try:
        formatted = vantrel.compile(doc.source, "kwo")
    except ValueError:  # no KWO writer in this build, or the source does not parse
        return None
    if formatted == doc.source:
        return []
    return [types.TextEdit(range=whole_document(doc), new_text=formatted)]


@SERVER.feature(types.TEXT_DOCUMENT_CODE_ACTION,
                types.CodeActionOptions(code_action_kinds=[types.CodeActionKind.QuickFix]))
def code_action(ls: LanguageServer, params: types.CodeActionParams):
    doc = ls.workspace.get_text_document(params.text_document.uri)
    actions = []
    codes = {d.code for d in params.context.diagnostics}
    if "legacy-end" in codes or any(re.fullmatch(r"\s*@end\s*", line) for line in doc.lines):
        migrated = vantrel.migrate_syntax(doc.source)
        actions.append(types.CodeAction(
            title="Migrate legacy @end syntax to closing lines", kind=types.CodeActionKind.QuickFix,
            edit=types.WorkspaceEdit(changes={doc.uri: [types.TextEdit(range=whole_document(doc), new_text=migrated)]})))
    for diagnostic in params.context.diagnostics:
        if not diagnostic.code or diagnostic.code in ("legacy-end", "configuration"):
            continue
        line = diagnostic.range.start.line
        indent = re.match(r"\s*", doc.lines[line]).group(0) if line < len(doc.lines) else ""
        marker = f"kwo-audit-allow {diagnostic.code} -- explain why this is fine"
        if input_format(doc.path) != "kwo":  # a comment in Markdown and SKILL.md
            marker = f"<!-- {marker} -->"
        marker = f"{indent}{marker}\n"
        actions.append(types.CodeAction(
            title=f"Suppress {diagnostic.code} here (with a reason)", kind=types.CodeActionKind.QuickFix,
            diagnostics=[diagnostic],
            edit=types.WorkspaceEdit(changes={doc.uri: [types.TextEdit(
                range=types.Range(start=types.Position(line=line, character=0),
                                  end=types.Position(line=line, character=0)), new_text=marker)]})))
    return actions


def serve() -> None:
    # Everything loaded so far lives as long as the server: keep the collector off it,
    # so that a request does not pay for a full collection of the startup objects.
    gc.freeze()
    SERVER.start_io()
