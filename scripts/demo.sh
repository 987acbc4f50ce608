#!/usr/bin/env bash
# The main job: set up, then parse an example skill and print its JSON IR.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
.venv/bin/python -c 'import sys, vantrel; print(vantrel.parse(open(sys.argv[1], encoding="utf-8").read()))' examples/deploy-service.kwo
