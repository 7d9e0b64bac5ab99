"""The changes a VdkFile in mode "a" collects, and the archive they make of the old one."""

import os

from . import _quarrow
from ._staging import Staging
from ._writer import list_text


class ArchiveUpdater:
    """Entries replaced, added and removed, written by finish() as vdk update writes
    them: the entries not touched copied as they lie, a replaced entry whose new
    bytes are its old ones copied too. The new lines of added entries go at the end
    of the name list, which is a file (`list_path`) holding `old_list`."""

    def __init__(self, archive, list_path, old_list, name_encoding):
        self._archive = archive  # the VdkFile, open for reading the old archive
        self._list_path = list_path
        self._old_list = old_list
        self._name_encoding = name_encoding
        self._files = {}  # entry number -> (file, label for notes)
        self._removed = set()
        self._added = {}  # entry number -> its line, for the entries past the old ones
        self._by_added_name = {}
        self._staging = Staging(os.path.dirname(os.path.abspath(archive.filename)))
        native = archive._native
        # New entries come after every old entry and every old line, so that no line is lost.
        self._first_new = max(native.entry_count, native.name_list_lines)
        self._mac = archive.edition.value == "mac-shareware"

    def _entry_for(self, arcname):
        """The number of the entry that `arcname` (a str or one of the archive's
        VdkInfo) names: an old entry, one added already, or the next new one."""
        if not isinstance(arcname, str):
            return self._archive._member(arcname).number
        name = arcname.replace(os.sep, "/")
        old = self._archive._by_name.get(name)
        if old is not None:
            return old.number
        if name in self._by_added_name:
            return self._by_added_name[name]
        number = self._first_new + len(self._added)
        if not self._mac:
            if self._list_path is None:
                raise ValueError(f"{name!r} would be a new entry, but the name list is no file here (bytes, a file "
                                 "object or none): open with names=PATH so that its new line can be written")
            _quarrow.check_line(self._line_bytes(name), number)
        self._added[number] = name
        self._by_added_name[name] = number
        return number

    def _line_bytes(self, name):
        if not self._name_encoding:
            return os.fsencode(name)
        try:
            return name.encode(self._name_encoding)
        except (LookupError, UnicodeError) as error:
            raise ValueError(f"{name!r} cannot be written in the list's character set {self._name_encoding}: "
                             f"{error}") from None

    def put_file(self, source, arcname):
        number = self._entry_for(arcname)
        self._files[number] = (source, b"")
        self._removed.discard(number)

    def put_bytes(self, data, arcname):
        number = self._entry_for(arcname)
        label = arcname if isinstance(arcname, str) else arcname.filename
        self._files[number] = (self._staging.stage(number, label, data), os.fsencode(label))
        self._removed.discard(number)

    def remove(self, member):
        number = self._archive._member(member).number
        self._files.pop(number, None)
        self._removed.add(number)

    def _new_list_text(self):
        text = self._old_list
        if text and not text.endswith(b"\n"):
            text += b"\r\n"
        lines = [b""] * (self._first_new - self._archive._native.name_list_lines)
        lines += [self._line_bytes(self._added[number]) for number in sorted(self._added)]
        return text + list_text(lines)

    def finish(self, level, threads, force):
        """Writes the changed archive in place of the old one (under a temporary name
        first) and the name list with the added lines; returns the summary."""
        try:
            count = max([self._archive._native.entry_count, *(n + 1 for n in self._files), *(n + 1 for n in self._removed)])
            files = [None] * count
            labels = [b""] * count
            for number, (source, label) in self._files.items():
                files[number], labels[number] = os.fsencode(source), label
            removed = [number in self._removed for number in range(count)]
            summary = self._archive._native.update(os.fsencode(self._archive.filename), files, removed, labels, level,
                                                   threads, force)
            if self._added and not self._mac:
                replacement = self._list_path + ".partial"
                with open(replacement, "wb") as list_file:
                    list_file.write(self._new_list_text())
                os.replace(replacement, self._list_path)
            return summary
        finally:
            self.discard()

    def discard(self):
        """Drops the changes; nothing is written."""
        self._staging.remove()
