#!/usr/bin/env bash
# Builds the Debian packages from a build folder, has lintian check them (no error,
# no warning), lints the manual pages with mandoc, then unpacks the quarrow
# package into a scratch folder and runs its programs from there.
#   package_check.sh BUILD_DIR SCRATCH_DIR VERSION
set -euo pipefail
build="$1" scratch="$2" version="$3"
rm -rf "$scratch"
mkdir -p "$scratch"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch" >/dev/null
programs="$scratch/quarrow_${version}_amd64.deb"
development="$scratch/libquarrow-dev_${version}_amd64.deb"
python="$scratch/python3-quarrow_${version}_amd64.deb"
[ -f "$programs" ] && [ -f "$development" ] && [ -f "$python" ] || { echo "packages missing: $(ls "$scratch")"; exit 1; }

# lintian complains about running as root (as CI does) on its standard error.
lintian --fail-on error,warning "$programs" "$development" "$python" 2> >(grep -v "root privileges" >&2)
for page in "$build"/docs/*.1; do
  if ! mandoc -T lint -W warning "$page"; then echo "mandoc warns about $page"; exit 1; fi
done

unpacked="$scratch/unpacked"
dpkg-deb -x "$programs" "$unpacked"
for file in usr/bin/quarrow usr/bin/vdk usr/share/man/man1/quarrow.1.gz usr/share/man/man1/vdk.1.gz \
            usr/share/doc/quarrow/copyright usr/share/doc/quarrow/changelog.gz \
            usr/share/bash-completion/completions/vdk; do
  [ -f "$unpacked/$file" ] || { echo "not in the quarrow package: $file"; exit 1; }
done
# The licence: MIT, which Debian's copyright format calls Expat, with its text.
grep -qx "License: Expat" "$unpacked/usr/share/doc/quarrow/copyright" &&
  grep -q "^ Permission is hereby granted, free of charge" "$unpacked/usr/share/doc/quarrow/copyright" ||
  { echo "the copyright file does not carry the licence"; exit 1; }
[ "$("$unpacked/usr/bin/vdk" --version)" = "vdk $version" ] || { echo "vdk --version is wrong"; exit 1; }
# quarrow without an argument shows its usage and waits for Enter.
usage=$(echo | "$unpacked/usr/bin/quarrow")
grep -q "^Usage: quarrow \[input.vdk\]" <<<"$usage" || { echo "quarrow from the package did not run: $usage"; exit 1; }
zcat "$unpacked/usr/share/man/man1/vdk.1.gz" | head -1 | grep -q "\"quarrow $version\"" || { echo "manual page version"; exit 1; }
# The Python module from its package lists the sample archive (Debian's own interpreter).
python_unpacked="$scratch/python-unpacked"
dpkg-deb -x "$python" "$python_unpacked"
grep -qx "License: Expat" "$python_unpacked/usr/share/doc/python3-quarrow/copyright" || { echo "python3-quarrow copyright"; exit 1; }
sample="$(dirname "$0")/../examples/sample.vdk"
listed=$(cd "$scratch" && PYTHONPATH="$python_unpacked/usr/lib/python3/dist-packages" PYTHONDONTWRITEBYTECODE=1 \
         /usr/bin/python3 -m quarrow -l "$sample")
grep -q "^ *0 " <<<"$listed" || { echo "the module from its package did not list the sample: $listed"; exit 1; }
echo "packages ok"
