"""Repacks a folder extracted from an archive, with some of its files changed, and
checks the new archive: python3 repack_changed.py OLD.vdk FOLDER NEW.vdk

Every entry comes from its file in FOLDER (the old archive's name list says which);
the new archive is then compared with the folder, entry by entry."""

import os
import sys

import quarrow

old_path, folder, new_path = sys.argv[1:4]
with quarrow.VdkFile(old_path) as old:
    edition, names = old.edition, old.name_list
    changed = [info.filename for info in old
               if os.path.isfile(os.path.join(folder, info.filename))
               and os.path.getsize(os.path.join(folder, info.filename)) != info.file_size]

result = quarrow.pack(folder, new_path, edition=edition, names=names, level="best")
for note in result.notes:
    print("note:", note)
print(f"{result.present} of {result.entries} entries, {result.archive_bytes} bytes; changed in size: {changed}")

with quarrow.VdkFile(new_path, names=names) as new:
    assert not new.testvdk(), "the new archive does not test sound"
    for info in new:
        with open(os.path.join(folder, info.filename), "rb") as original, new.open(info) as packed:
            while piece := packed.read(1 << 16):
                assert piece == original.read(len(piece)), info.filename
print("every entry reads back as its file")
