"""Extracts the entries whose paths match a pattern, and converts nothing else:
python3 extract_matching.py ARCHIVE 'sound/*.snd' OUT_FOLDER"""

import fnmatch
import sys

import quarrow

archive_path, pattern, folder = sys.argv[1:4]
with quarrow.VdkFile(archive_path) as archive:
    chosen = [info for info in archive if fnmatch.fnmatch(info.filename.lower(), pattern.lower())]
    for failure in archive.extractall(folder, chosen, keep_going=True):
        print(f"not written: {failure.info.filename}: {failure.error}", file=sys.stderr)
    print(f"{len(chosen)} entries matched {pattern}")
