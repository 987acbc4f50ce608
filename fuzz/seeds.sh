#!/usr/bin/env bash
# Lays out the seed inputs of every fuzz target: fuzz/seeds.sh WORK_DIR SEED_JSON_TOOL
# Seeds are copied from examples/ and the shared corpus at run time (never committed).
set -euo pipefail
cd "$(dirname "$0")/.."
work="$1"
seed_json="$2"
corpus="${KWO_CORPUS:-$PWD/../shared/corpus}"

seeds_of() { local d="$work/$1/seeds"; mkdir -p "$d"; echo "$d"; }
copy_into() { local d="$1"; shift; for f in "$@"; do [ -f "$f" ] && cp "$f" "$d/"; done; return 0; }

kwo_sources=(examples/*.kwo)
skill_md=("$corpus"/skill-md/*.md "$corpus"/skill-md-adversarial/*.md)
markdown=("$corpus"/markdown/* "${skill_md[@]}")
html=("$corpus"/html/*)

for target in parse render_html render_markdown render_lml analysis check; do
  copy_into "$(seeds_of "$target")" "${kwo_sources[@]}" "${skill_md[@]:0:8}"
done

# Legacy sources: the examples with their closing lines written the v1 way.
d="$(seeds_of migrate)"
for f in "${kwo_sources[@]}"; do
  sed -E 's#^( *)@/[a-z_]+#\1@end#' "$f" > "$d/legacy-$(basename "$f")"
  cp "$f" "$d/"
done

# A key line, a signature line, then a document with a skill.
d="$(seeds_of skill_sign)"
zero_key="$(head -c 32 /dev/zero | base64 -w0)"
zero_sig="$(head -c 64 /dev/zero | base64 -w0)"
for f in "${kwo_sources[@]}"; do
  { echo "$zero_key"; echo "$zero_sig"; cat "$f"; } > "$d/$(basename "$f")"
done

# A signature file, "%%", then a document with a skill.
d="$(seeds_of seal_files)"
for f in "${kwo_sources[@]}"; do
  { printf 'kwo signature\nscheme: ed25519 kwo-skill-full-v1\nkey id: 0000000000000000\n'
    printf 'signature: %s\ntrusted comment: time:x file:y\n' "$zero_sig"
    printf 'comment signature: %s\n%%%%\n' "$zero_sig"; cat "$f"; } > "$d/$(basename "$f")"
done

copy_into "$(seeds_of import_markdown)" "${markdown[@]}"
copy_into "$(seeds_of import_html)" "${html[@]}"
# The small extraction fixtures each exercise one rule; the large pages are in html/.
d="$(seeds_of extract)"
copy_into "$d" "${html[@]}"
for f in "$corpus"/extraction/*/source.html; do
  [ "$(stat -c %s "$f")" -lt 20000 ] && cp "$f" "$d/$(basename "$(dirname "$f")").html"
done
copy_into "$(seeds_of import_skill_md)" "${skill_md[@]}"
"$seed_json" "$(seeds_of json_ir)" "${kwo_sources[@]}" "$corpus"/markdown/*.md "${skill_md[@]:0:6}" \
  "${html[@]:0:4}"

# The audit: the first byte picks the format (0 KWO, 1 SKILL.md, 2 Markdown, 3 HTML, 4 JSON).
d="$(seeds_of audit)"
i=0
for f in tests/audit_corpus/malicious/*.md tests/audit_corpus/benign/*.md "${skill_md[@]:0:8}"; do
  { printf '%d' $((i % 5)); cat "$f"; } > "$d/seed-$i"
  i=$((i + 1))
done
