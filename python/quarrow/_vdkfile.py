"""VdkFile, VdkInfo and pack: the archive the way zipfile works."""

import enum
import errno
import io
import os
import warnings
import array
import bisect
import dataclasses

from . import _quarrow
from ._entry_file import VdkExtFile
from ._errors import with_system_code
from ._updater import ArchiveUpdater
from ._writer import ArchiveWriter


class Edition(enum.Enum):
    """The five editions of the game, each with its own archive layout."""

    DEMO = "demo"
    PC_SHAREWARE = "pc-shareware"
    PC_RETAIL = "pc-retail"
    MAC_SHAREWARE = "mac-shareware"
    MAC_RETAIL = "mac-retail"


class VdkInfo:
    """One entry, as `vdk list -l` shows it.

    number          its place in the archive's table
    filename        its path, "/" between folders (str; undecodable bytes kept as
                    surrogates, as os.fsdecode does)
    filename_bytes  the name list's bytes for the path ("/" between folders): in
                    the list's character set where name_encoding converts it;
                    os.fsencode(filename) gives those of the name extract writes
    file_size       the bytes it extracts to
    compress_size   the bytes of the archive it takes
    method          "stored" or "lz"
    offset          where it starts in the archive
    flags           what is odd about it: "unsafe", "unwritable", "truncated",
                    "overlaps", "dup" (a path an earlier entry has)
    """

    # A table may hold a million entries: what is the same for most of them (no
    # flags, name bytes that are the name's own) is held once, not in each.
    __slots__ = ("number", "filename", "_filename_bytes", "file_size", "compress_size", "method", "offset", "_flags")
    number: int
    filename: str
    file_size: int
    compress_size: int
    method: str
    offset: int

    @property
    def filename_bytes(self):
        own = self._filename_bytes
        return os.fsencode(self.filename) if own is None else own

    @property
    def flags(self):
        return list(self._flags)

    def is_dir(self):
        """Always False: every entry is a file (zipfile's API)."""
        return False

    def __repr__(self):
        flags = f" flags={self.flags}" if self.flags else ""
        return (f"<VdkInfo #{self.number} filename={self.filename!r} method={self.method} "
                f"file_size={self.file_size} compress_size={self.compress_size}{flags}>")


@dataclasses.dataclass(frozen=True)
class Problem:
    """What a check found in one entry, in the words of `vdk test`."""

    number: int
    filename: str
    kind: str    # "unsafe", "unwritable", "outside", "truncated", "shortfall", "excess", ...
    detail: str  # one sentence for people

    def __str__(self):
        return f"#{self.number} {self.filename}: {self.kind}: {self.detail}"


@dataclasses.dataclass(frozen=True)
class ExtractFailure:
    """An entry that extractall(keep_going=True) did not write, and why."""

    info: VdkInfo
    error: Exception


@dataclasses.dataclass(frozen=True)
class PackResult:
    """What pack() or a VdkFile written entry by entry wrote."""

    entries: int
    present: int
    unpacked_bytes: int
    archive_bytes: int
    notes: list = dataclasses.field(default_factory=list)
    copied: int = 0  # entries copied from the base archive as they lie


def _check_level(level):
    if level not in ("fastest", "fast", "best", "store"):
        raise ValueError(f'level must be "fastest", "fast", "best" or "store", not {level!r}')


def _name_of(file):
    """A file object's path as str, or None (it has none, or it is a descriptor)."""
    name = getattr(file, "name", None)
    return os.fsdecode(name) if isinstance(name, (str, bytes)) else None


def _threads(threads):
    """None or 0: one a core, as vdk's --threads 0; else 1 to 256."""
    if threads is None or (isinstance(threads, int) and not isinstance(threads, bool) and threads == 0):
        return os.cpu_count() or 1
    if not isinstance(threads, int) or isinstance(threads, bool) or not 1 <= threads <= 256:
        raise ValueError(f"threads must be a whole number from 1 to 256 (None or 0: one a core), not {threads!r}")
    return threads


def _edition_key(edition):
    return Edition(edition).value


def _stored_path(filename):
    """The path a file given without an arcname is stored under, as zipfile has it:
    as given, without its drive, its leading "/" and its "." and ".." folders."""
    path = os.path.splitdrive(os.fsdecode(filename))[1].replace(os.sep, "/")
    return "/".join(part for part in path.split("/") if part not in ("", ".", ".."))


class VdkFile:
    """An archive of the game, opened to read or written entry by entry.

    Reading: VdkFile(file, names=None, name_encoding=None)
        file           a path (str or os.PathLike) or a seekable binary file object
        names          the name list: a path, a file object or its bytes; by default
                       the edition's list (Retail.txt, Demo.txt) beside the archive,
                       then in the current folder. Without one, entries are named by
                       number. Mac shareware archives need none.
        name_encoding  the list's character set (as vdk's --name-encoding); names
                       are then UTF-8, and so are the files extract writes.

    Writing: VdkFile(file, "w", edition=Edition.PC_RETAIL, level="fast", names=None)
        file           a path, or a writable binary file object (io.BytesIO, ...):
                       the archive goes into it from its position on at close()
        write(), writestr() add entries in table order; close() writes the archive
        (byte for byte what `vdk pack` writes from the same files) and, for a demo or
        PC edition, the name list: at `names` (a path or a writable binary file
        object), or by default beside the archive as Demo.txt or Retail.txt (where
        reading finds it; one there with other lines is refused, as it may be
        another archive's), or none for names=False. An archive written to a file
        object has no folder beside it: its list is written only where names= says.

    Changing: VdkFile(path, "a", names=None, name_encoding=None, level="fast", force=False)
        reads as mode "r" does (the archive as it was opened); write() and
        writestr() replace the entry of that name (or VdkInfo) or add one at the
        end, remove() leaves one absent. close() writes the archive anew in place of
        the old, as vdk update does: entries not touched are copied as they lie, and
        added entries' lines go at the end of the name list, which must then be a
        file. A damaged archive is refused (PackError) unless force=True, which
        leaves its damaged entries out.

    A context manager; close() when done.
    """

    def __init__(self, file, mode="r", *, names=None, name_encoding=None, edition=Edition.PC_RETAIL, level="fast",
                 threads=None, force=False):
        self._native = None
        self._writer = None
        self._updater = None
        self.mode = mode
        self.notes = []
        self.unmatched = []
        if mode == "r":
            self._open_for_reading(file, names, name_encoding)
        elif mode == "w":
            self._open_for_writing(file, names, edition, level, threads)
        elif mode == "a":
            self._open_for_changing(file, names, name_encoding, level, threads, force)
        else:
            raise ValueError("VdkFile requires mode 'r', 'w' or 'a'")

    # Reading

    def _open_for_reading(self, file, names, name_encoding):
        if isinstance(file, (str, bytes, os.PathLike)):
            self.filename = os.fsdecode(file)  # str for a bytes path too, as the stubs say
            target = self.filename
        else:
            self.filename = _name_of(file)
            target = file
        self._native = _quarrow.Archive(target, self._list_bytes(names), name_encoding or "")
        self.edition = Edition(self._native.edition)
        # The path of the list read, as str; None where it came as bytes or a file object.
        if names is None:
            self.name_list = self._native.name_list_path
        elif isinstance(names, (str, bytes, os.PathLike)) and not isinstance(names, bytes):
            self.name_list = os.fsdecode(names)
        else:
            self.name_list = None
        self._infos = self._native.entries(VdkInfo)
        self._numbers = array.array("I", (info.number for info in self._infos))  # in table order
        self._names = None

    @property
    def _by_name(self):
        """Each path's entry (the later of two at one path, as an extraction leaves
        them), made at the first look-up by name."""
        if self._names is None:
            self._names = {info.filename: info for info in self._infos}
        return self._names

    def _info_numbered(self, number):
        """The present entry of that number, or None."""
        at = bisect.bisect_left(self._numbers, number)
        return self._infos[at] if at < len(self._numbers) and self._numbers[at] == number else None

    @staticmethod
    def _list_bytes(names):
        if names is None or isinstance(names, bytes):
            return names
        if isinstance(names, (bytearray, memoryview)):
            return bytes(names)
        if hasattr(names, "read"):
            data = names.read()
            if not isinstance(data, (bytes, bytearray)):
                raise TypeError("names= takes a path, bytes or a binary file (open(path, 'rb')); "
                                f"this file gives {type(data).__name__}")
            return bytes(data)
        try:
            with open(names, "rb") as list_file:
                return list_file.read()
        except OSError as reason:
            if reason.errno is None:
                raise
            # In the words vdk uses, and of the built-in class as well.
            error = _quarrow.OpenError(f"cannot open name list {os.fsdecode(names)}: {reason.strerror}")
            error.kind = "EFOpenError"
            raise with_system_code(error, reason.errno, os.fsdecode(names)) from None

    def _reading(self):
        if self.mode == "w":
            raise ValueError("the archive is open for writing")
        if self._native is None or self._native.closed:
            raise ValueError("Attempt to use a VDK archive that was already closed")
        return self._native

    def __iter__(self):
        self._reading()
        return iter(list(self._infos))

    def __len__(self):
        self._reading()
        return len(self._infos)

    def infolist(self):
        """Every entry that holds data, in table order."""
        self._reading()
        return list(self._infos)

    def namelist(self):
        """The entries' paths, in table order."""
        return [info.filename for info in self.infolist()]

    def getinfo(self, name):
        """The entry at that path (the later one where two share it); KeyError if none."""
        self._reading()
        try:
            return self._by_name[name]
        except KeyError:
            raise KeyError(f"There is no item named {name!r} in the archive") from None

    def _member(self, member):
        if isinstance(member, VdkInfo):
            if self._info_numbered(member.number) is not member:
                # Its number may name another entry here, or none.
                raise ValueError(f"VdkInfo #{member.number} {member.filename!r} is of another archive: pass its "
                                 "filename or number to read this one's")
            return member
        if isinstance(member, int) and not isinstance(member, bool):
            found = self._info_numbered(member)
            if found is not None:
                return found
            # Raises NoEntry in the library's words, with what the table holds; a
            # number past 64 bits is asked as the largest one, and told as given.
            near = max(min(member, 2**63 - 1), -2**63)
            try:
                self._native.read(near)
            except _quarrow.NoEntry as error:
                if near == member:
                    raise
                told = _quarrow.NoEntry(str(error).replace(str(near), str(member), 1))
                told.kind = error.kind
                raise told from None
        if not isinstance(member, str):
            raise TypeError(f"an entry is named by a str, a VdkInfo or an entry number, not {type(member).__name__}")
        return self.getinfo(member)

    def select(self, *patterns, exclude=(), case_sensitive=False):
        """The entries that vdk's select arguments take, in table order, as VdkInfo
        objects (usable as extractall's members): shell patterns on the path ("*"
        within a folder, "**" across folders, "?", "[...]"; ASCII case-insensitive
        unless case_sensitive), "#N" or "#N-M" for entry numbers; `exclude` leaves
        out what its patterns take. No pattern takes everything. Raises
        InvalidArgument (a ValueError) for a "#" that is no number or range;
        self.unmatched holds vdk's note for each pattern that took nothing."""
        exclude = [exclude] if isinstance(exclude, str) else list(exclude)
        for pattern in (*patterns, *exclude):
            if not isinstance(pattern, str):
                raise TypeError(f"select() takes patterns as str, not {type(pattern).__name__}")
        numbers, self.unmatched = self._reading().select(list(patterns), exclude, bool(case_sensitive))
        return [self._info_numbered(number) for number in numbers]

    def read(self, member):
        """The entry's bytes (member: a name, a VdkInfo or an entry number), exactly
        as quarrow writes them, also for a damaged archive."""
        self._reading()
        return self._native.read(self._member(member).number)

    def open(self, member, mode="r"):
        """A readable, seekable stream of the entry's bytes that reads as it goes."""
        self._reading()
        if mode != "r":
            raise ValueError('open() requires mode "r"')
        info = self._member(member)
        return VdkExtFile(self._native.open(info.number), info)

    def extract(self, member, path=None, *, follow_links=False, force=False):
        """Writes the entry below `path` (the current folder by default) and returns
        the file's path. Raises UnsafePath for a line that would leave the folder;
        a file is complete or not there."""
        info = self._member(member)
        (_, written, _), = self._extract([info], path, follow_links, False, force, "warn")
        return written

    def extractall(self, path=None, members=None, *, follow_links=False, keep_going=False, force=False,
                   collisions="warn"):
        """Writes every entry (or `members`) below `path`, in table order.

        Nothing lands outside the folder, symbolic links in it are not followed
        (unless follow_links), no file is ever seen half-written, and a line that
        would leave the folder is refused. The first failure raises, unless
        keep_going: then every entry that could not be written is returned as an
        ExtractFailure. Raises DiskFull before writing anything when the entries
        make more than the file system has room for (unless force).

        Entries that meet at one path (or differ in case only) are handled as vdk
        extract's --collisions: "warn" writes the later over the earlier, "rename"
        gives the later " (2)", "error" raises PathsCollide (a FileExistsError)
        before writing anything. self.notes holds vdk's notes of the last call.
        """
        self._reading()
        infos = self._infos if members is None else [self._member(member) for member in members]
        failures = []
        for number, _, error in self._extract(infos, path, follow_links, keep_going, force, collisions):
            if error is not None:
                failures.append(ExtractFailure(self._info_numbered(number), error))
        return failures

    def _extract(self, infos, path, follow_links, keep_going, force, collisions):
        request = _quarrow.ExtractRequest()
        request.folder = os.fsencode(os.getcwd() if path is None else os.fspath(path))
        request.numbers = [info.number for info in infos]
        request.follow_links = follow_links
        request.keep_going = keep_going
        request.force = force
        request.collisions = collisions
        results, self.notes = self._reading().extract(request)
        return results

    def printdir(self, file=None):
        """Prints a table of the entries (number, size, name) to sys.stdout or `file`."""
        print(f"{'Entry':>7} {'Size':>12}  File Name", file=file)
        for info in self._infos:
            print(f"{info.number:>7} {info.file_size:>12}  {info.filename}", file=file)

    def testvdk(self, *, threads=None):
        """Every problem `vdk test` reports, as Problem objects (empty for a sound
        archive), checked on `threads` threads (default: one a core). The format
        has no checksums: this checks the structure."""
        native = self._reading()
        names = {info.number: info.filename for info in self._infos}
        return [Problem(number, names[number], kind, detail)
                for number, kind, detail in native.test([info.number for info in self._infos], _threads(threads))]

    # Writing

    def _open_for_writing(self, file, names, edition, level, threads):
        if isinstance(file, (str, bytes, os.PathLike)):
            self.filename = os.fsdecode(file)
            target = self.filename
        else:
            if not callable(getattr(file, "write", None)):
                raise TypeError("an archive is written to a path or a writable binary file object, not "
                                f"{type(file).__name__}")
            if isinstance(file, io.TextIOBase):
                raise TypeError("an archive is bytes: open the file in binary mode (open(path, 'wb'))")
            self.filename = _name_of(file)
            target = file
        self.edition = Edition(edition)
        if self.edition is Edition.MAC_RETAIL:
            raise ValueError("a Mac retail archive cannot be written: its layout is not known")
        _check_level(level)
        self.result = None
        # A demo or PC archive is read back through its list: by default it goes
        # where reading looks for it, beside the archive under the edition's name.
        # A file object has no folder beside it: its list goes where names= says, or nowhere.
        mac = self.edition is Edition.MAC_SHAREWARE
        given = names is not None and names is not False
        if given and not isinstance(names, (str, bytes, os.PathLike)) and isinstance(names, io.TextIOBase):
            raise TypeError("a name list is bytes: open the file in binary mode (open(path, 'wb'))")
        if mac or names is False or (not given and not isinstance(target, str)):
            names = None
        elif not given:
            names = os.path.join(os.path.dirname(os.path.abspath(self.filename)),
                                 "Demo.txt" if self.edition is Edition.DEMO else "Retail.txt")
        self._writer = ArchiveWriter(target, self.edition, level, _threads(threads), names, given)

    def _writing_state(self):
        if self.mode == "r":
            raise ValueError("write() requires mode 'w' or 'a'")
        changes = self._writer if self.mode == "w" else self._updater
        if changes is None:
            raise ValueError("Attempt to write to a VDK archive that was already closed")
        return changes

    def write(self, filename, arcname=None):
        """Adds the file as the next entry, under `arcname`; by default its path as
        given, without a leading "/" and without "." and ".." folders, as zipfile
        stores it."""
        writer = self._writing_state()
        filename = os.fspath(filename)
        if not os.path.isfile(filename):
            code = errno.EISDIR if os.path.isdir(filename) else errno.ENOENT
            raise OSError(code, os.strerror(code), os.fsdecode(filename))
        if arcname is None:
            arcname = _stored_path(filename)
        if self.mode == "a":
            writer.put_file(os.path.abspath(filename), arcname)
            return
        writer.add_file(os.path.abspath(filename), arcname, self.edition is not Edition.MAC_SHAREWARE)

    def writestr(self, arcname, data):
        """Adds bytes (str as UTF-8) as the next entry under `arcname`."""
        writer = self._writing_state()
        if isinstance(data, str):
            data = data.encode("utf-8")
        if self.mode == "a":
            writer.put_bytes(data, arcname)
            return
        writer.add_bytes(data, arcname, self.edition is not Edition.MAC_SHAREWARE)

    def remove(self, member):
        """Mode "a": leaves the archive's entry (a name, a VdkInfo or an entry
        number) absent in the archive written at close()."""
        if self.mode != "a":
            raise ValueError("remove() requires mode 'a'")
        self._writing_state().remove(member)

    # Changing

    def _open_for_changing(self, file, names, name_encoding, level, threads, force):
        if not isinstance(file, (str, bytes, os.PathLike)):
            raise TypeError("mode 'a' changes an archive at a path")
        _check_level(level)
        self._open_for_reading(file, names, name_encoding)
        self._level, self._threads, self._force = level, _threads(threads), bool(force)
        self.result = None
        list_text = None
        if self.name_list is not None:
            with open(self.name_list, "rb") as list_file:
                list_text = list_file.read()
        self._updater = ArchiveUpdater(self, self.name_list, list_text, name_encoding)

    # Both

    def close(self):
        """Ends the reading, or writes the archive of what was added or changed."""
        writer, self._writer = self._writer, None
        updater, self._updater = self._updater, None
        try:
            if writer is not None:
                self.result = PackResult(**writer.finish())
            if updater is not None:
                self.result = PackResult(**updater.finish(self._level, self._threads, self._force))
        finally:
            if self._native is not None:
                self._native.close()

    def __enter__(self):
        return self

    def __exit__(self, kind, value, traceback):
        if kind is not None:
            # Leave no archive of half the entries behind an exception.
            for changes in (self._writer, self._updater):
                if changes is not None:
                    changes.discard()
            self._writer = self._updater = None
        self.close()

    def __del__(self):
        # As zipfile: an archive being written that nobody closed is written now,
        # and said to be, since the time it happens is the collector's.
        if getattr(self, "_writer", None) is not None or getattr(self, "_updater", None) is not None:
            warnings.warn(f"VdkFile {self.filename!r} was not closed: written when collected", ResourceWarning,
                          source=self)
            self.close()

    def __repr__(self):
        open_now = self._writer is not None or (self._native is not None and not self._native.closed)
        state = self.mode if open_now else "closed"
        return f"<quarrow.VdkFile {self.filename!r} mode={state!r}>"



def is_vdkfile(file):
    """True when `file` (a path or a seekable binary file object) opens as an
    archive of one of the five editions: its head names an edition (or reads as
    the demo's, which names none) and its table fits in the file. The format has no
    magic number, so a file of some other kind can pass, and a damaged archive
    whose head is intact passes too (VdkFile.testvdk() says what is wrong with it);
    a file that fails is no archive any program here can read. Reads the head and
    the table only."""
    try:
        if not isinstance(file, (str, bytes, os.PathLike)):
            position = file.tell()
            try:
                _quarrow.Archive(file, b"", "").close()
            finally:
                file.seek(position)
        else:
            _quarrow.Archive(os.fspath(file), b"", "").close()
        return True
    except _quarrow.UnknownLayout:
        return True  # a Mac retail archive: recognised, if not readable
    except (_quarrow.Error, OSError, ValueError, TypeError):
        return False


def pack(folder, archive, *, edition=Edition.PC_RETAIL, names=None, level="fast", threads=None, name_encoding=None,
         base=None):
    """vdk pack's whole job: an archive of `folder`'s files, entry i from the file
    that line i of the name list `names` gives (Mac shareware: the files named by
    their numbers). Written under a temporary name and renamed into place. Returns
    a PackResult with vdk pack's notes (missing files, names extraction would not
    give back). With `base`, an archive of the same edition (vdk pack --base), an
    entry whose file holds exactly what the base's entry of that number holds is
    copied from it as it lies, without encoding."""
    summary = _quarrow.pack(os.fsencode(os.fspath(folder)), os.fsencode(os.fspath(archive)), _edition_key(edition),
                            None if names is None else os.fsencode(os.fspath(names)), name_encoding or "", level,
                            _threads(threads), None if base is None else os.fsencode(os.fspath(base)))
    return PackResult(**summary)
