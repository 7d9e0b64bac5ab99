#!/usr/bin/env bash
# Builds quarrow and extracts the bundled sample archive into examples/sample/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target quarrow >/dev/null
cd examples
# The name list is looked up in the current folder; Enter is answered at once.
echo | ../build/default/src/quarrow sample.vdk
echo
echo "Files extracted to examples/sample/:"
(cd sample && find . -type f | sort)
