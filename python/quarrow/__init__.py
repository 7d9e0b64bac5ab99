"""Valdrekka data archives (.vdk) from Python, the way zipfile works.

    with quarrow.VdkFile("game.vdk") as archive:
        for info in archive.infolist():
            print(info.filename, info.file_size)
        data = archive.read("maps/north.map")
"""

import enum
import os

from . import _quarrow

Error = _quarrow.Error
# The library's failure kinds, each a subclass of Error.
BadArchive = _quarrow.ERangeError
UnsafePath = _quarrow.EUnsafePath
NoEntry = _quarrow.ENoEntry
DiskFull = _quarrow.EDiskFull
PackError = _quarrow.EPackError


class Edition(enum.Enum):
    DEMO = "demo"
    PC_SHAREWARE = "pc-shareware"
    PC_RETAIL = "pc-retail"
    MAC_SHAREWARE = "mac-shareware"
    MAC_RETAIL = "mac-retail"


class UnknownLayout(Error):
    """A Mac retail archive: recognised, but its layout is not known."""


def _list_file_name(edition):
    return "Demo.txt" if edition is Edition.DEMO else "Retail.txt"


class VdkInfo:
    """One entry, as vdk list shows it."""

    __slots__ = ("number", "filename", "filename_bytes", "file_size", "compress_size", "method", "offset", "flags")

    def __repr__(self):
        return f"<VdkInfo #{self.number} {self.filename!r} {self.method} file_size={self.file_size}>"


class VdkFile:
    """An archive opened for reading: VdkFile(path, names=None, name_encoding=None)."""

    def __init__(self, file, mode="r", *, names=None, name_encoding=None):
        if mode != "r":
            raise ValueError("only mode 'r' is there yet")
        self._path = os.fspath(file)
        self._native = _quarrow.Archive(self._path)
        self.edition = Edition(self._native.edition)
        if not self._native.layout_known:
            raise UnknownLayout(f"{self._path}: a Mac retail archive, whose layout is not known")
        self._encoding = name_encoding
        self._names = self._load_names(names)
        self._infos = [self._describe(number) for number in range(self._native.entry_count)
                       if self._native.entry(number)["method"] != "absent"]
        self._by_name = {}
        for info in self._infos:
            self._by_name[info.filename] = info  # the later of two at one path, as an extraction leaves

    def _load_names(self, names):
        if self.edition is Edition.MAC_SHAREWARE:
            return None
        if names is None:
            beside = os.path.join(os.path.dirname(self._path), _list_file_name(self.edition))
            return open(beside, "rb").read() if os.path.isfile(beside) else None
        if isinstance(names, (bytes, bytearray)):
            return bytes(names)
        if hasattr(names, "read"):
            return names.read()
        with open(names, "rb") as list_file:
            return list_file.read()

    def _describe(self, number):
        facts = self._native.entry(number)
        display, safe = self._native.path_of(number, self._names)
        info = VdkInfo()
        info.number = number
        info.filename_bytes = display
        info.filename = display.decode(self._encoding or "utf-8", errors="surrogateescape")
        info.file_size = facts["file_size"]
        info.compress_size = facts["file_size"] if facts["method"] == "stored" else None
        info.method = facts["method"]
        info.offset = facts["offset"]
        info.flags = ([] if safe else ["unsafe"]) + (["truncated"] if facts["truncated"] else [])
        return info

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def close(self):
        self._native = None

    def __iter__(self):
        return iter(self._infos)

    def infolist(self):
        return list(self._infos)

    def namelist(self):
        return [info.filename for info in self._infos]

    def getinfo(self, name):
        try:
            return self._by_name[name]
        except KeyError:
            raise KeyError(f"there is no entry named {name!r} in the archive") from None

    def _number(self, member):
        if isinstance(member, VdkInfo):
            return member.number
        if isinstance(member, int):
            return member
        return self.getinfo(member).number

    def read(self, member):
        """The entry's bytes, exactly as a full quarrow run writes them."""
        if self._native is None:
            raise ValueError("the archive is closed")
        return self._native.read(self._number(member))
