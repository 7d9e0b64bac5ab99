"""Valdrekka data archives (.vdk) from Python, the way zipfile works.

    import quarrow

    with quarrow.VdkFile("Retail.vdk") as archive:      # Retail.txt beside it names the entries
        for info in archive.infolist():
            print(info.filename, info.file_size)
        data = archive.read("maps/north.map")
        with archive.open("sound/wind.snd") as stream:   # reads as it goes
            head = stream.read(64)
        archive.extractall("out")

    quarrow.pack("out", "New.vdk", edition=quarrow.Edition.PC_RETAIL, names="Retail.txt")

Failures raise quarrow.Error or one of its subclasses (those the system causes are
OSErrors too); each carries the library's message and, as `kind`, its kind's name.
"""

from ._quarrow import (BadArchive, CreateError, DiskFull, Error, InvalidArgument, NameListError, NoEntry, OpenError,
                       OutOfMemory, PackError, PathsCollide, SystemFailure, UnknownLayout, UnsafePath, WriteError)
from ._entry_file import VdkExtFile
from ._version import __version__
from ._vdkfile import Edition, ExtractFailure, PackResult, Problem, VdkFile, VdkInfo, is_vdkfile, pack

# Shown as the package's own in help() and reprs.
for _public in (VdkExtFile, Edition, ExtractFailure, PackResult, Problem, VdkFile, VdkInfo, is_vdkfile, pack):
    _public.__module__ = __name__
del _public

__all__ = [  # __version__ too, as every package has it, if not for import *
    "BadArchive", "CreateError", "DiskFull", "Edition", "Error", "ExtractFailure", "InvalidArgument", "NameListError",
    "NoEntry", "OpenError", "OutOfMemory", "PackError", "PackResult", "PathsCollide", "Problem", "SystemFailure",
    "UnknownLayout", "UnsafePath",
    "VdkExtFile", "VdkFile", "VdkInfo", "WriteError", "is_vdkfile", "pack",
]
