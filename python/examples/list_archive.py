"""Lists an archive the way vdk list -l does: python3 list_archive.py ARCHIVE [NAME_LIST]"""

import sys

import quarrow

with quarrow.VdkFile(sys.argv[1], names=sys.argv[2] if len(sys.argv) > 2 else None) as archive:
    print(f"{archive.edition.value} archive, names from {archive.name_list or 'entry numbers'}")
    for info in archive:
        print(f"#{info.number:<5} {info.method:<6} {info.compress_size:>10} {info.file_size:>10}  {info.filename}"
              + (f"  ({', '.join(info.flags)})" if info.flags else ""))
    for problem in archive.testvdk():
        print("damaged:", problem)
