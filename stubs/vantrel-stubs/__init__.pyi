"""Type stubs for the vantrel extension module."""

__all__ = [
    "parse",
    "migrate_syntax",
    "import_markdown",
    "import_html",
    "import_skill_md",
    "export_skill_md",
    "compile",
    "render",
    "lint",
    "scan",
    "infer",
    "clean_html",
    "hash_skill",
    "generate_keypair",
    "sign_skill",
    "verify_skill",
]

__version__: str

class InternalFailure(BaseException):
    """A broken internal invariant of vantrel; never raised for bad input."""

def parse(source: str) -> str:
    """Parse an KWO document and return JSON IR."""

def migrate_syntax(source: str) -> str:
    """Migrate legacy KWO v1 syntax (`@end`) to v2 (`@/name`)."""

def import_markdown(source: str) -> str:
    """Import a Markdown string into KWO JSON IR."""

def import_html(source: str, strip_chrome: bool = False) -> str:
    """Import HTML into KWO JSON IR."""

def import_skill_md(source: str) -> str:
    """Import a SKILL.md file and return the skill block as JSON IR."""

def export_skill_md(source: str) -> str:
    """Export an KWO skill to SKILL.md Markdown format."""

def compile(source: str, format: str) -> str:
    """Compile an KWO document to a target format."""

def render(json_ir: str, format: str) -> str:
    """Render an KWO JSON IR string to a target output format."""

def lint(source: str) -> str:
    """Lint an KWO document (10 structural checks). Returns JSON array of lint results."""

def scan(source: str) -> str:
    """Security scan an KWO document (OWASP AST10 aligned). Returns JSON array of findings."""

def infer(source: str, min_confidence: float = 0.5) -> str:
    """Run semantic inference on an KWO document (pattern-based)."""

def clean_html(source: str) -> str:
    """Clean HTML by stripping chrome and importing to KWO JSON IR."""

def extract(source: str) -> str:
    """The main content of an HTML page as KWO JSON IR, with the page's metadata."""

def hash_skill(source: str) -> str:
    """Compute the SHA-256 content hash of a skill."""

def generate_keypair() -> tuple[str, str]:
    """Generate an Ed25519 keypair. Returns (private_key_base64, public_key_base64)."""

def sign_skill(source: str, private_key_b64: str) -> str:
    """Sign a skill with an Ed25519 private key. Returns base64 signature."""

def verify_skill(source: str, signature_b64: str, public_key_b64: str) -> bool:
    """Verify a skill's Ed25519 signature. Returns True if valid."""

# Beside the sixteen functions of __all__: the full canonical form (kwo-skill-full-v1) and
# the security audit.

def hash_skill_full(source: str) -> str:
    """Compute the SHA-256 hash of a skill's full canonical form (kwo-skill-full-v1)."""

def sign_skill_full(source: str, private_key: str) -> str:
    """Sign a skill's full hash with an Ed25519 private key. Returns base64 signature."""

def verify_skill_full(source: str, signature: str, public_key: str) -> bool:
    """Verify a signature of a skill's full hash. Returns True if valid."""

def audit(text: str, fmt: str = "kwo") -> str:
    """Security audit of a skill in any format ("kwo", "skill-md", "markdown", "html", "json").
    Returns a JSON array of findings located by line and column in `text`."""
def check(text: str, fmt: str = "kwo", path: str | None = None) -> str:
    """Check a document: the 10 structural checks and the source rules, with line and column."""

def outline(text: str) -> str:
    """The outline of KWO source for editors: symbols, declared ids and references."""

def document_symbols(text: str, encoding: str = "utf-16") -> str:
    """The outline's symbol tree as the language server protocol's DocumentSymbol list
    (JSON array); positions 0-based, characters in "utf-8", "utf-16" or "utf-32" units."""
