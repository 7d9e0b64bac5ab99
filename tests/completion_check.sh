#!/usr/bin/env bash
# Sources the installed bash completion for vdk and checks a few completions.
#   completion_check.sh COMPLETION_FILE
set -euo pipefail
source "$(realpath "$1")"
# compopt works only while bash completes; here it records what was asked of it.
compopt() { COMPOPT="$*"; }
complete_words() { # words...: what completing the last word offers
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    COMPOPT=""
    _vdk
    echo "${COMPREPLY[*]}"
}
expect() { # expected actual
    if [ "$1" != "$2" ]; then echo "expected '$1', got '$2'"; exit 1; fi
}
expect "list l" "$(complete_words vdk l)"
expect "pack" "$(complete_words vdk pa)"
expect "update" "$(complete_words vdk up)"
expect "--remove" "$(complete_words vdk update --rem)"
expect "--base" "$(complete_words vdk pack --ba)"
expect "--dry-run" "$(complete_words vdk pack --dr)"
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
# Values after "=", however bash splits the word.
expect "rename" "$(complete_words vdk x --collisions = r)"
expect "warn rename error" "$(complete_words vdk x --collisions = "")"
expect "rename" "$(complete_words vdk x --collisions=re)"
expect "always" "$(complete_words vdk list --progress = al)"
expect "json" "$(complete_words vdk info --format j)"
# Options that do nothing for a command are not offered.
expect "" "$(complete_words vdk info --pro)"
expect "--progress" "$(complete_words vdk test --pro)"
# mount -o takes mount options, not files.
expect "allow_other allow_root" "$(complete_words vdk mount game.vdk mnt -o allow)"
# Folders and archives, with a "/" after each folder so that one walks down.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/games/old"
touch "$scratch/games/a.vdk" "$scratch/games/b.txt"
cd "$scratch"
expect "games" "$(complete_words vdk list ga)"
complete_words vdk list ga >/dev/null
[[ "$COMPOPT" == *"-o filenames"* ]] || { echo "folders are not completed as file names"; exit 1; }
expect "games/a.vdk games/old" "$(complete_words vdk list games/)"
# Names with spaces stay whole, and archives of any case are archives.
mkdir -p "my mods/old maps"
touch "my mods/My Game.VDK" "my mods/notes.txt"
complete_lines() { complete_words "$@" >/dev/null; printf '%s\n' "${COMPREPLY[@]}"; }
expect $'my mods/My Game.VDK\nmy mods/old maps' "$(complete_lines vdk list 'my mods/')"
expect "my mods/old maps" "$(complete_lines vdk x game.vdk -o 'my mods/o')"
expect "my mods/notes.txt" "$(complete_lines vdk list game.vdk -n 'my mods/n')"
cd - >/dev/null
complete -p vdk | grep -q "_vdk"
echo "completion ok"
