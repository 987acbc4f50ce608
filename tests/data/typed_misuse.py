# Each marked line misuses vantrel; mypy must report exactly those lines.
import vantrel

valid: str = vantrel.verify_skill("s", "sig", "pub")  # error
vantrel.import_html("<p>", strip_chrome="yes")  # error
vantrel.infer("s", min_confidence="high")  # error
vantrel.compile("s")  # error
count: int = vantrel.hash_skill("s")  # error
private_key, public_key, extra = vantrel.generate_keypair()  # error
vantrel.render(json="{}", format="html")  # error
