#!/usr/bin/env bash
# Installs what building and testing quarrow needs on a Debian machine. Idempotent:
# packages that are already there are left alone.
set -euo pipefail

packages=(cmake g++ make pkgconf libgtest-dev libgmock-dev libbenchmark-dev time bc clang libclang-rt-14-dev clang-format clang-tidy
          g++-mingw-w64-x86-64-posix wine64 wine64-preloader
          libcli11-dev nlohmann-json3-dev libgcrypt20-dev libgcrypt-mingw-w64-dev
          lintian mandoc unzip libfuse3-dev fuse3 pigz squashfuse squashfs-tools
          python3-dev pybind11-dev python3-pytest mypy python3-setuptools python3-build python3-venv python3-pip
          emscripten chromium chromium-driver python3-selenium fonts-dejavu-core)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
