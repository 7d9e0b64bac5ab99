"""The entries a VdkFile in mode "w" collects, and the archive they become."""

import errno
import os
import shutil

from . import _quarrow
from ._staging import Staging


def list_text(lines):
    """Name list lines (bytes, "/" between folders) as the game's own lists are
    written: backslashes between folders, CR LF after each line."""
    return b"".join(line.replace(b"/", b"\\") + b"\r\n" for line in lines)


class ArchiveWriter:
    """Entries added in table order, written as one archive by finish().

    Bytes given to add_bytes() wait in a staging folder beside the archive (in the
    temporary folder for a file object), made on the first of them; it goes with
    the writer, whatever ends it (finish, discard, the writer collected, the
    interpreter leaving).

    `target` is a path or a writable binary file object; the archive goes into a
    file object from its position on, once it is whole. `names` is where the name
    list goes: a path, a writable binary file object, or None for none.
    """

    def __init__(self, target, edition, level, threads, names, names_replace):
        self._stream = None if isinstance(target, (str, bytes, os.PathLike)) else target
        self.path = None if self._stream is not None else target
        self._edition = edition
        self._level = level
        self._threads = threads
        self._names = names  # where the name list goes, or None
        self._names_replace = names_replace  # named by the caller: replaced whatever it holds
        self._files = []
        self._lines = []
        self._labels = []  # how notes name each entry: the file given, or the arcname of bytes
        self._staging = Staging(None if self.path is None else os.path.dirname(os.path.abspath(self.path)))

    def _checked_line(self, arcname, checked):
        if not isinstance(arcname, str):
            raise TypeError(f"an arcname is a str (a path with / between folders), not {type(arcname).__name__}")
        line = arcname.replace(os.sep, "/") if arcname else ""
        if checked:
            _quarrow.check_line(os.fsencode(line), len(self._files))
        return line

    def add_file(self, source, arcname, check):
        """Adds the file as the next entry. A line that is refused adds nothing."""
        line = self._checked_line(arcname, check)
        self._files.append(source)
        self._lines.append(line)
        self._labels.append(b"")

    def add_bytes(self, data, arcname, check):
        """Adds bytes as the next entry, staged in a file of their own."""
        line = self._checked_line(arcname, check)
        staged = self._staging.stage(len(self._files), arcname, data)
        self._files.append(staged)
        self._lines.append(line)
        self._labels.append(os.fsencode(arcname))

    def _list_text(self):
        return list_text(os.fsencode(line) for line in self._lines)

    def finish(self):
        """Writes the archive (and the name list where asked); returns the summary.
        A list found in the way (`names_replace` False) that holds other lines is
        refused before anything is written: it may be another archive's."""
        try:
            names_path = isinstance(self._names, (str, bytes, os.PathLike))
            if names_path and not self._names_replace and os.path.exists(self._names):
                with open(self._names, "rb") as existing:
                    if existing.read() != self._list_text():
                        raise FileExistsError(errno.EEXIST, f"{os.fspath(self._names)} is there with other lines "
                                              "(another archive's list?): nothing written; names= a path replaces "
                                              "it, names=False writes none", os.fspath(self._names))
            files = [os.fsencode(f) for f in self._files]
            if self._stream is None:
                summary = _quarrow.write_files(os.fsencode(self.path), self._edition.value, self._level, self._threads,
                                               files, self._labels)
            else:
                summary = self._write_to_stream(files)
            if names_path:
                with open(self._names, "wb") as list_file:
                    list_file.write(self._list_text())
            elif self._names is not None:
                self._names.write(self._list_text())
            return summary
        finally:
            self.discard()

    def _write_to_stream(self, files):
        # The table comes last, so the archive is made in a file of its own first.
        made = os.path.join(self._staging.folder(), "archive.vdk")
        summary = _quarrow.write_files(os.fsencode(made), self._edition.value, self._level, self._threads, files,
                                       self._labels)
        with open(made, "rb") as archive:
            shutil.copyfileobj(archive, self._stream, 1 << 20)
        return summary

    def discard(self):
        """Drops what was added; nothing is written."""
        self._staging.remove()
