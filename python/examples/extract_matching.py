"""Extracts the entries that vdk's select arguments take ("*" within a folder, "**"
across folders, #N, #N-M), and nothing else:
python3 extract_matching.py ARCHIVE 'sound/*.snd' OUT_FOLDER"""

import sys

import quarrow

archive_path, pattern, folder = sys.argv[1:4]
with quarrow.VdkFile(archive_path) as archive:
    chosen = archive.select(pattern)
    for note in archive.unmatched:
        print(note, file=sys.stderr)
    for failure in archive.extractall(folder, chosen, keep_going=True, collisions="rename"):
        print(f"not written: {failure.info.filename}: {failure.error}", file=sys.stderr)
    for note in archive.notes:
        print(note, file=sys.stderr)
    print(f"{len(chosen)} entries matched {pattern}")
