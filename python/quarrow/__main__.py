"""python3 -m quarrow: list, test, extract or create an archive, as python3 -m zipfile does.

    python3 -m quarrow -l ARCHIVE            list the entries
    python3 -m quarrow -t ARCHIVE            check the archive
    python3 -m quarrow -e ARCHIVE FOLDER     extract every entry into FOLDER
    python3 -m quarrow -c ARCHIVE FOLDER     pack FOLDER (with --edition and --names)
"""

import argparse
import re
import sys

from . import Edition, Error, VdkFile, pack


def _shown(text):
    """Control characters as octal escapes, as vdk writes them, so that a name cannot
    move the cursor or retitle the terminal."""
    return re.sub(r"[\x00-\x1f\x7f-\x9f]", lambda m: f"\\{ord(m.group()):03o}", str(text))


def main(arguments=None):
    for stream in (sys.stdout, sys.stderr):
        if hasattr(stream, "reconfigure"):
            stream.reconfigure(errors="backslashreplace")
    parser = argparse.ArgumentParser(prog="python3 -m quarrow", description="A simple command-line interface for "
                                     "Valdrekka archives (vdk does much more).")
    action = parser.add_mutually_exclusive_group(required=True)
    action.add_argument("-l", "--list", metavar="ARCHIVE", help="list the entries of an archive")
    action.add_argument("-t", "--test", metavar="ARCHIVE", help="check whether an archive is sound")
    action.add_argument("-e", "--extract", nargs=2, metavar=("ARCHIVE", "FOLDER"),
                        help="extract every entry into a folder")
    action.add_argument("-c", "--create", nargs=2, metavar=("ARCHIVE", "FOLDER"), help="pack a folder into an archive")
    parser.add_argument("-n", "--names", help="the name list (by default the edition's list beside the archive; "
                        "with -c: the list that names the entries, required but for mac-shareware)")
    parser.add_argument("--name-encoding", help="the character set of the name list's lines")
    parser.add_argument("--edition", default=Edition.PC_RETAIL.value, choices=[e.value for e in Edition][:4],
                        help="the edition to write with -c (default: pc-retail)")
    parser.add_argument("--level", default="fast", choices=["fastest", "fast", "best", "store"], help="compression with -c")
    options = parser.parse_args(arguments)

    try:
        if options.create:
            archive, folder = options.create
            result = pack(folder, archive, edition=options.edition, names=options.names, level=options.level,
                          name_encoding=options.name_encoding)
            for note in result.notes:
                print(_shown(note), file=sys.stderr)
            return 0
        path = options.list or options.test or options.extract[0]
        with VdkFile(path, names=options.names, name_encoding=options.name_encoding) as archive:
            if options.list:
                print(f"{'Entry':>7} {'Size':>12}  {'Method':<7} File Name")
                for info in archive.infolist():
                    flags = f"  ({', '.join(info.flags)})" if info.flags else ""
                    print(f"{info.number:>7} {info.file_size:>12}  {info.method:<7} {_shown(info.filename)}{flags}")
                return 0
            if options.test:
                problems = archive.testvdk()
                for problem in problems:
                    print(_shown(problem))
                print("Done testing" if not problems else f"{len({p.number for p in problems})} damaged entries")
                return 1 if problems else 0
            failures = archive.extractall(options.extract[1], keep_going=True)
            for failure in failures:
                print(_shown(f"#{failure.info.number} {failure.info.filename}: {failure.error}"), file=sys.stderr)
            return 1 if failures else 0
    except (Error, OSError, ValueError) as error:
        print(_shown(f"python3 -m quarrow: {error}"), file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
