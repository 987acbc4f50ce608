"""The full canonical form (kwo-skill-full-v1) and the Python functions over it:
the documented bytes, an independent implementation over the JSON IR, what the form
covers and leaves out, signatures cross-checked with `cryptography`, and errors."""
import base64
import hashlib
import json
from pathlib import Path

import pytest
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey, Ed25519PublicKey

import vantrel
from full_form_reference import first_skill, full_hash
from tamper_cases import SKILL

ROOT = Path(__file__).resolve().parent.parent


def sha(form):
    return "kwo-skill-full-v1:sha256:" + hashlib.sha256(form).hexdigest()


@pytest.mark.parametrize("source, form", [
    ("@skill\n@/skill\n", b"(17:kwo-skill-full-v1(10:SkillBlock5:Skill()()()()()))"),
    ("@skill[name=a]: T\n@step[s1, order=1]: Go\nRun `x`.\n@/skill\n",
     b"(17:kwo-skill-full-v1(10:SkillBlock5:Skill()((4:name1:a))(((4:Text1:T)))()"
     b"((10:SkillBlock4:Step(2:s1)((5:order1:1))(((4:Text2:Go)))"
     b"((4:Text4:Run )(10:InlineCode1:x)(4:Text1:.))()))))"),
    ("@skill\nSee [d](u) ![a](s).\n@/skill\n",
     b"(17:kwo-skill-full-v1(10:SkillBlock5:Skill()()()((4:Text4:See )(4:Link1:u((4:Text1:d)))"
     b"(4:Text1: )(5:Image1:a1:s)(4:Text1:.))()))"),
])
def test_documented_bytes(source, form):
    assert vantrel.hash_skill_full(source) == sha(form)


RICH = SKILL + """
@skill[name=second]: never chosen
@/skill
"""


def kwo_sources():
    sources = [p.read_text(encoding="utf-8") for p in sorted((ROOT / "examples").glob("*.kwo"))]
    sources += [SKILL, RICH, "@skill[b=1, a=2, \u00e9=3, Z=4]: \u00c9t\u00e9\n\u00fcber **x** *y* ~z~ "
                "@ref[r]\nline  \nbreak\n@scenario: S\n@step: deep\n@/scenario\n@/skill\n"]
    return [s for s in sources if "@skill" in s]


@pytest.mark.parametrize("source", kwo_sources())
def test_an_independent_implementation_agrees(source):
    skill = first_skill(json.loads(vantrel.parse(source)))
    assert vantrel.hash_skill_full(source) == full_hash(skill)


@pytest.mark.parametrize("edited, same", [
    (SKILL.replace("order=1]", "order=1, hash=sha256:abc]"), True),
    (SKILL.replace("version=2]", "version=2, full_hash=x, signature=y]"), True),
    (SKILL.replace("\n", "\r\n"), True),
    (SKILL.replace("order=1]", "order=1, hashes=x]"), False),
    (SKILL.replace("Deploy the service", "Deploy  the service"), False),
    (SKILL.replace("@step[id=build, order=1]: Build", "@step[id=build, order=1]:"), False),
])
def test_what_the_form_leaves_out(edited, same):
    assert (vantrel.hash_skill_full(edited) == vantrel.hash_skill_full(SKILL)) is same


# ---- signatures, cross-checked with cryptography ----------------------------------------

def b64(data):
    return base64.b64encode(data).decode()


@pytest.fixture(scope="module")
def reference_key():
    key = Ed25519PrivateKey.from_private_bytes(bytes(range(32)))
    return key, key.public_key().public_bytes_raw()


def test_signatures_are_ed25519_over_the_hash_string(reference_key):
    key, public = reference_key
    message = vantrel.hash_skill_full(SKILL).encode()
    signature = vantrel.sign_skill_full(SKILL, b64(bytes(range(32))))
    assert signature == b64(key.sign(message))
    Ed25519PublicKey.from_public_bytes(public).verify(base64.b64decode(signature), message)
    made_there = b64(key.sign(message))
    assert vantrel.verify_skill_full(SKILL, made_there, b64(public)) is True
    assert vantrel.verify_skill_full(SKILL.replace("Build", "Wipe"), made_there, b64(public)) is False


def test_a_legacy_signature_never_passes_as_a_full_one(reference_key):
    key, public = reference_key
    legacy = vantrel.sign_skill(SKILL, b64(bytes(range(32))))
    assert vantrel.verify_skill(SKILL, legacy, b64(public)) is True
    assert vantrel.verify_skill_full(SKILL, legacy, b64(public)) is False


def test_key_and_signature_files_work_in_python(tmp_path):
    from test_cli import kwo
    kwo("keygen", tmp_path / "k")
    private, public = (tmp_path / "k").read_text(), (tmp_path / "k.pub").read_text()
    signature = vantrel.sign_skill_full(SKILL, private)
    assert vantrel.verify_skill_full(SKILL, signature, public) is True
    (tmp_path / "s.kwo").write_text(SKILL, encoding="utf-8")
    kwo("sign", "--key", tmp_path / "k", tmp_path / "s.kwo")
    signature_file = (tmp_path / "s.kwo.sig").read_text()
    assert vantrel.verify_skill_full(SKILL, signature_file, public) is True
    assert vantrel.verify_skill_full(SKILL.replace("Ship", "Shop"), signature_file, public) is False
    forged = signature_file.replace("file:s.kwo", "file:other.kwo")
    assert vantrel.verify_skill_full(SKILL, forged, public) is False


@pytest.mark.parametrize("call, message", [
    (lambda pub, priv: vantrel.sign_skill_full(SKILL, pub),
     "Invalid private key: a public key, not a private key"),
    (lambda pub, priv: vantrel.verify_skill_full(SKILL, "A" * 86 + "==", priv),
     "Invalid public key: a private key, not a public key"),
    (lambda pub, priv: vantrel.sign_skill_full(SKILL, "not a key"),
     "Invalid private key: not a kwo key file"),
    (lambda pub, priv: vantrel.sign_skill_full(SKILL, priv.replace("ed25519", "ed448")),
     "Invalid private key: unknown key scheme 'ed448'"),
    (lambda pub, priv: vantrel.verify_skill_full(SKILL, b64(bytes(63)), pub),
     "Signature must be 64 bytes"),
    (lambda pub, priv: vantrel.verify_skill_full(SKILL, "kwo signature\nscheme: x\n", pub),
     "Invalid signature: damaged signature file: line 3 is missing"),
    (lambda pub, priv: vantrel.sign_skill_full("no skill", "not a key"), "No @skill block found"),
])
def test_errors_name_the_problem(tmp_path, call, message):
    from test_cli import kwo
    kwo("keygen", tmp_path / "k")
    public, private = (tmp_path / "k.pub").read_text(), (tmp_path / "k").read_text()
    with pytest.raises(ValueError) as caught:
        call(public, private)
    assert str(caught.value) == message
