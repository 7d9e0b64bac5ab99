#!/usr/bin/env bash
# The layers, checked by what each file includes: programs -> library -> platform
# layer, never back up or sideways.
#   - the library (src/lib) includes no program header;
#   - the public headers (include/quarrow) include no platform header and nothing
#     but each other;
#   - the Python module (python/) and the page's native part (web/native/) include
#     only the public headers, their own headers and their binding libraries;
#   - quarrow (src/quarrow) and vdk (src/vdk) do not include each other.
# Every "quarrow/..." include must name a public header: a program folder of the
# same name must not stand in for one. Prints each offending include and fails.
set -euo pipefail
cd "$(dirname "$0")/.."

failed=0
offend() { # file line why
  printf '%s: %s  (%s)\n' "$1" "$2" "$3"
  failed=1
}

# Each quoted include of the files given, as "file<TAB>included".
includes() {
  grep -H -o -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' "$@" 2>/dev/null |
    sed -E 's/:[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)"/\t\1/' || true
}

public() { [ -f "include/$1" ]; }
beside() { [ -f "$(dirname "$1")/$2" ]; } # file included: a header in the file's own folder

while IFS=$'\t' read -r file included; do
  [ -n "$file" ] || continue
  case $included in
    quarrow/*) public "$included" || offend "$file" "$included" "no public header of that name" ;;
    platform/*) ;;
    *) [ -f "src/lib/$included" ] || offend "$file" "$included" "the library includes only itself, the public headers and the platform layer" ;;
  esac
done < <(includes $(git ls-files 'src/lib/*.cpp' 'src/lib/*.h'))

while IFS=$'\t' read -r file included; do
  [ -n "$file" ] || continue
  case $included in
    quarrow/*) public "$included" || offend "$file" "$included" "no public header of that name" ;;
    *) offend "$file" "$included" "a public header includes only the other public headers" ;;
  esac
done < <(includes $(git ls-files 'include/quarrow/*.h'))

while IFS=$'\t' read -r file included; do
  [ -n "$file" ] || continue
  case $included in
    quarrow/*) public "$included" || offend "$file" "$included" "no public header of that name" ;;
    *) beside "$file" "$included" || offend "$file" "$included" "the module and the page include only the public headers and their own" ;;
  esac
done < <(includes $(git ls-files 'python/*.cpp' 'python/*.h' 'web/native/*.cpp' 'web/native/*.h'))

for program in quarrow vdk; do
  other=$([ "$program" = quarrow ] && echo vdk || echo quarrow)
  while IFS=$'\t' read -r file included; do
    [ -n "$file" ] || continue
    case $included in
      quarrow/*) public "$included" || offend "$file" "$included" "no public header of that name" ;;
      platform/*) ;;
      "$other"/*) offend "$file" "$included" "the programs do not include each other" ;;
      *)
        beside "$file" "$included" || offend "$file" "$included" "a program includes the library's public headers, the platform layer and its own"
        [ -f "src/$other/$included" ] && ! beside "$file" "$included" && offend "$file" "$included" "the programs do not include each other"
        ;;
    esac
  done < <(includes $(git ls-files "src/$program/*.cpp" "src/$program/*.h"))
done

# The platform layer stands on nothing above it.
while IFS=$'\t' read -r file included; do
  [ -n "$file" ] || continue
  case $included in
    quarrow/failure.h | quarrow/failure_kinds.h | platform/*) ;;
    *) beside "$file" "$included" || [ -f "src/platform/$included" ] ||
         offend "$file" "$included" "the platform layer includes only itself and the failure kinds" ;;
  esac
done < <(includes $(git ls-files 'src/platform/*.cpp' 'src/platform/*.h'))

[ "$failed" -eq 0 ] && echo "layers: every include points down"
exit "$failed"
