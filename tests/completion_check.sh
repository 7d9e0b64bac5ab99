#!/usr/bin/env bash
# Sources the installed bash completion for vdk and checks a few completions.
#   completion_check.sh COMPLETION_FILE
set -euo pipefail
source "$1"
complete_words() { # words...: what completing the last word offers
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _vdk
    echo "${COMPREPLY[*]}"
}
expect() { # expected actual
    if [ "$1" != "$2" ]; then echo "expected '$1', got '$2'"; exit 1; fi
}
expect "list l" "$(complete_words vdk l)"
expect "pack" "$(complete_words vdk pa)"
expect "jsonl" "$(complete_words vdk list --format jsonl)"
expect "json" "$(complete_words vdk test --format j)"
expect "pc-shareware pc-retail" "$(complete_words vdk pack -e pc)"
expect "sha256 sha1" "$(complete_words vdk list --hash sha)"
expect "--help --human-readable --hash" "$(complete_words vdk list --h | tr ' ' '\n' | grep -E '^--h' | tr '\n' ' ' | sed 's/ $//')"
expect "auto always" "$(complete_words vdk test --progress a)"
expect "extract" "$(complete_words vdk ext)"
expect "mount" "$(complete_words vdk mo)"
expect "--cache-size" "$(complete_words vdk mount --ca)"
expect "rename" "$(complete_words vdk x --collisions r)"
expect "--keep" "$(complete_words vdk extract --ke)"
complete -p vdk | grep -q "_vdk"
echo "completion ok"
