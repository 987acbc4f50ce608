# A typed program using every vantrel function; mypy --strict accepts it.
import vantrel

source: str = "@skill: Deploy\n@step: Build\nRun it.\n@/skill\n"
ir: str = vantrel.parse(source)
html: str = vantrel.compile(source, "html")
markdown: str = vantrel.render(ir, format="markdown")
v2: str = vantrel.migrate_syntax(source)
md_ir: str = vantrel.import_markdown("# Title\n")
page_ir: str = vantrel.import_html("<p>x</p>", strip_chrome=True)
cleaned: str = vantrel.clean_html("<p>x</p>")
skill_ir: str = vantrel.import_skill_md("# Skill\n")
skill_md: str = vantrel.export_skill_md(source)
findings: str = vantrel.lint(source) + vantrel.scan(source)
enriched: str = vantrel.infer(source, min_confidence=0.7)
digest: str = vantrel.hash_skill(source)
private_key, public_key = vantrel.generate_keypair()
signature: str = vantrel.sign_skill(source, private_key)
valid: bool = vantrel.verify_skill(source, signature, public_key)
full_digest: str = vantrel.hash_skill_full(source)
full_signature: str = vantrel.sign_skill_full(source, private_key)
full_valid: bool = vantrel.verify_skill_full(source, full_signature, public_key)
try:
    vantrel.parse(source)
except vantrel.InternalFailure as failure:
    reason: BaseException = failure
