"""Ed25519 signing and verification of a skill, and key generation."""
import base64

import pytest
from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey, Ed25519PublicKey

import vantrel

# RFC 8032, section 7.1, test 1.
RFC_SEED = bytes.fromhex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60")
RFC_PUBLIC = bytes.fromhex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a")
# The group order of Ed25519.
ORDER = 2**252 + 27742317777372353535851937790883648493

SKILL = """@skill[name=deploy]: Deploy
Use this skill to deploy.
@step[order=1]: Build
Run the build.
@verify: Check
The health endpoint answers.
@/skill
"""


def b64(data):
    return base64.b64encode(data).decode()


SEED_B64 = b64(RFC_SEED)
PUBLIC_B64 = b64(RFC_PUBLIC)


@pytest.fixture(scope="module")
def signature():
    return vantrel.sign_skill(SKILL, SEED_B64)


def test_rfc_seed_signs_what_the_rfc_public_key_verifies(signature):
    message = vantrel.hash_skill(SKILL).encode()
    reference = Ed25519PrivateKey.from_private_bytes(RFC_SEED)
    assert signature == b64(reference.sign(message))
    Ed25519PublicKey.from_public_bytes(RFC_PUBLIC).verify(base64.b64decode(signature), message)
    assert vantrel.verify_skill(SKILL, signature, PUBLIC_B64) is True
    assert len(signature) == 88 and signature.endswith("==")


def test_a_signature_made_elsewhere_verifies_here():
    key = Ed25519PrivateKey.generate()
    public = key.public_key().public_bytes_raw()
    made_there = key.sign(vantrel.hash_skill(SKILL).encode())
    assert vantrel.verify_skill(SKILL, b64(made_there), b64(public)) is True
    assert vantrel.verify_skill(SKILL, b64(made_there), PUBLIC_B64) is False


def test_keys_in_turn_and_across_threads_sign_as_the_reference():
    """A signer remembers what it derived from the last key: switching keys, in one
    thread or many, must never sign with another key's public half."""
    from concurrent.futures import ThreadPoolExecutor

    seeds = [RFC_SEED, bytes(32), bytes(range(32))]
    message = vantrel.hash_skill(SKILL).encode()
    want = {seed: b64(Ed25519PrivateKey.from_private_bytes(seed).sign(message)) for seed in seeds}
    publics = {seed: b64(Ed25519PrivateKey.from_private_bytes(seed).public_key().public_bytes_raw())
               for seed in seeds}
    order = [0, 1, 0, 0, 2, 1, 2, 0] * 4

    def sign_in_turn(shift):
        out = []
        for i in order:
            seed = seeds[(i + shift) % len(seeds)]
            out.append((seed, vantrel.sign_skill(SKILL, b64(seed)),
                        vantrel.verify_skill(SKILL, want[seed], publics[seed]),
                        vantrel.verify_skill(SKILL, want[seed], publics[seeds[(i + shift + 1) % 3]])))
        return out

    with ThreadPoolExecutor(6) as pool:
        runs = [sign_in_turn(0)] + list(pool.map(sign_in_turn, range(12)))
    for run in runs:
        for seed, signature, verified, with_other_key in run:
            assert signature == want[seed] and verified is True and with_other_key is False


def test_generated_keys_are_a_matching_fresh_pair():
    private, public = vantrel.generate_keypair()
    assert (len(private), len(public)) == (44, 44)
    derived = Ed25519PrivateKey.from_private_bytes(base64.b64decode(private)).public_key()
    assert b64(derived.public_bytes_raw()) == public
    assert vantrel.generate_keypair() != (private, public)
    signature = vantrel.sign_skill(SKILL, private)
    assert vantrel.verify_skill(SKILL, signature, public) is True
    assert vantrel.verify_skill(SKILL, signature, vantrel.generate_keypair()[1]) is False


@pytest.mark.parametrize(
    "edited, valid",
    [
        (SKILL.replace("@skill[name=deploy]: Deploy", "@skill[name=ship, id=x, version=2]: Ship"), True),
        (SKILL.replace("@step[order=1]", "@step[order=1, hash=abc]"), True),
        (SKILL.replace("Run the build.", "Run the build twice."), False),
        (SKILL.replace("@step[order=1]", "@step[order=2]"), False),
        (SKILL.replace("@verify: Check\n", ""), False),
    ],
)
def test_signature_follows_the_content_not_the_label(signature, edited, valid):
    assert vantrel.verify_skill(edited, signature, PUBLIC_B64) is valid


def test_non_canonical_s_does_not_verify(signature):
    raw = base64.b64decode(signature)
    s = int.from_bytes(raw[32:], "little") + ORDER
    assert vantrel.verify_skill(SKILL, b64(raw[:32] + s.to_bytes(32, "little")), PUBLIC_B64) is False


def test_small_order_public_key_is_not_rejected():
    # The neutral point as key, with R the neutral point and S zero, satisfies the
    # verification equation for every message.
    neutral = bytes([1]) + bytes(31)
    assert vantrel.verify_skill(SKILL, b64(neutral + bytes(32)), b64(neutral)) is True
    assert vantrel.verify_skill(SKILL, b64(bytes(64)), b64(neutral)) is False


# 43 symbols and one "=" decode to 32 bytes; the last symbol carries 2 unused bits.
UNPADDED = SEED_B64.rstrip("=")


@pytest.mark.parametrize(
    "key, message",
    [
        (b64(bytes(31)), "Private key must be 32 bytes"),
        (b64(bytes(33)), "Private key must be 32 bytes"),
        ("", "Private key must be 32 bytes"),
        ("!" + SEED_B64[1:], "Invalid private key: Invalid symbol 33, offset 0."),
        (SEED_B64[:8] + "é" + SEED_B64[10:], "Invalid private key: Invalid symbol 195, offset 8."),
        (SEED_B64 + "\n", "Invalid private key: Invalid symbol 10, offset 44."),
        (" " + SEED_B64[1:], "Invalid private key: Invalid symbol 32, offset 0."),
        (UNPADDED, "Invalid private key: Invalid padding"),
        ("QQ=", "Invalid private key: Invalid padding"),
        (UNPADDED + "==", "Invalid private key: Invalid symbol 61, offset 43."),
        ("AAAAA", "Invalid private key: Invalid input length: 5"),
        ("AA=A", "Invalid private key: Invalid symbol 61, offset 2."),
        ("AAAA=", "Invalid private key: Invalid symbol 61, offset 4."),
        ("A===", "Invalid private key: Invalid symbol 61, offset 1."),
        ("AA==AAAA", "Invalid private key: Invalid symbol 61, offset 2."),
        (UNPADDED[:42] + "B=", "Invalid private key: Invalid last symbol 66, offset 42."),
        ("AB==", "Invalid private key: Invalid last symbol 66, offset 1."),
    ],
)
def test_sign_rejects_malformed_private_keys(key, message):
    with pytest.raises(ValueError) as caught:
        vantrel.sign_skill(SKILL, key)
    assert str(caught.value) == message


NOT_A_POINT = b64(bytes([2]) + bytes(31))  # y = 2 has no x on the curve
GOOD_SIG = b64(bytes(64))


@pytest.mark.parametrize(
    "sig, key, message",
    [
        (b64(bytes(63)), "!!", "Signature must be 64 bytes"),
        (b64(bytes(65)), NOT_A_POINT, "Signature must be 64 bytes"),
        ("*" + GOOD_SIG[1:], "!!", "Invalid signature: Invalid symbol 42, offset 0."),
        (GOOD_SIG.rstrip("="), PUBLIC_B64, "Invalid signature: Invalid padding"),
        (GOOD_SIG, "!" + PUBLIC_B64[1:], "Invalid public key: Invalid symbol 33, offset 0."),
        (GOOD_SIG, PUBLIC_B64[:-1], "Invalid public key: Invalid padding"),
        (GOOD_SIG, b64(bytes(31)), "Public key must be 32 bytes"),
        (GOOD_SIG, NOT_A_POINT,
         "Invalid public key: signature error: Cannot decompress Edwards point"),
    ],
)
def test_verify_checks_signature_then_key_then_point(sig, key, message):
    with pytest.raises(ValueError) as caught:
        vantrel.verify_skill(SKILL, sig, key)
    assert str(caught.value) == message


@pytest.mark.parametrize("source", ["", "Just prose.", "@step: lone\nDo it.\n"])
def test_a_missing_skill_is_reported_before_any_key(source):
    with pytest.raises(ValueError, match="^No @skill block found$"):
        vantrel.sign_skill(source, "!")
    with pytest.raises(ValueError, match="^No @skill block found$"):
        vantrel.verify_skill(source, "!", "!")
