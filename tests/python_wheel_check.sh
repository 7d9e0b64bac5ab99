#!/usr/bin/env bash
# tests/python_wheel_check.sh SOURCE_DIR BUILD_DIR SCRATCH VDK QUARROW
# The module as Python users install it: a wheel built from a copy of the source
# tree with Debian's setuptools (no network), installed into a fresh venv of
# Debian's interpreter, where the module's tests run; and `cmake --install` of the
# build into another venv, whose interpreter then imports it.
set -euo pipefail
source_dir=$1 build_dir=$2 scratch=$3 vdk=$4 quarrow=$5
python=/usr/bin/python3
rm -rf "$scratch"
mkdir -p "$scratch/source"
# A copy, so that the build writes nothing into the tree it tests.
tar -C "$source_dir" --exclude=./build --exclude=./.git --exclude=./web/node_modules -cf - . | tar -C "$scratch/source" -xf -

"$python" -m pip wheel --no-build-isolation --no-deps --no-index -q -w "$scratch/wheels" "$scratch/source"
wheel=$(ls "$scratch"/wheels/quarrow-*.whl)
unzip -l "$wheel" | grep -q 'dist-info/LICENSE$' || { echo "the wheel carries no licence"; exit 1; }

# Debian's pytest and mypy come from the system's packages; quarrow only from the wheel.
"$python" -m venv --system-site-packages "$scratch/venv"
"$scratch/venv/bin/python" -m pip install --no-index --no-deps -q "$wheel"
"$scratch/venv/bin/python" -m pip list 2>/dev/null | grep -E '^quarrow +[0-9]' || { echo "pip list does not show quarrow"; exit 1; }
where=$(cd "$scratch" && "$scratch/venv/bin/python" -c 'import quarrow; print(quarrow.__file__)')
case $where in "$scratch/venv/"*) ;; *) echo "quarrow imported from $where, not the venv"; exit 1 ;; esac
(cd "$scratch" && env -u PYTHONPATH QUARROW_SOURCE_DIR="$source_dir" QUARROW_VDK="$vdk" QUARROW_BINARY="$quarrow" \
   QUARROW_INSTALLED_AS_WHEEL=1 "$scratch/venv/bin/python" -m pytest -q -p no:cacheprovider "$source_dir/tests/python")

# cmake --install into a venv puts the package where its interpreter looks.
"$python" -m venv "$scratch/install-venv"
cmake --install "$build_dir" --component python --prefix "$scratch/install-venv" > /dev/null
(cd "$scratch" && env -u PYTHONPATH "$scratch/install-venv/bin/python" -c \
   'import quarrow, sys; assert quarrow.__file__.startswith(sys.prefix), quarrow.__file__; print("installed", quarrow.__version__)')
