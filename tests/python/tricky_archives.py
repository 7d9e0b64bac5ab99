"""One table of archives that trip programs up, each made by these tests (vdk pack,
or the format's bytes written out), for the tests that hold vdk, the module and
the page against each other."""

import os
import struct

from conftest import mixed_files, run_vdk, write_tree


class Tricky:
    """An archive, the name list's bytes to read it with (or None), its character set."""

    def __init__(self, archive, names=None, encoding=None):
        self.archive, self.names, self.encoding = archive, names, encoding

    def names_file(self):
        """The list written beside the archive under a name of its own (vdk's -n)."""
        if self.names is None:
            return None
        path = self.archive.with_suffix(".names.txt")
        path.write_bytes(self.names)
        return path

    def vdk_arguments(self):
        """-n and --name-encoding for vdk (and -n to an empty list where there is none,
        so that no list in the current folder is found)."""
        names = self.names_file()
        if names is None:
            names = self.archive.with_suffix(".none.txt")
            names.write_bytes(b"")
        arguments = ["-n", names]
        if self.encoding:
            arguments += ["--name-encoding", self.encoding]
        return arguments


def _packed(folder, files, lines, edition="pc-retail", name="game"):
    """vdk pack of `files` with the list `lines` (bytes) into folder/<name>.vdk."""
    source = folder / f"{name}-files"
    write_tree(source, files)
    listed = folder / f"{name}-list.txt"
    listed.write_bytes(lines)
    archive = folder / f"{name}.vdk"
    run_vdk("pack", "-q", "-e", edition, "-i", source, "-l", listed, "-o", archive, "--allow-missing")
    return archive


def _text(n, seed):
    return b"".join(b"line %d of entry %d, the harbour and the north road\r\n" % (i, seed) for i in range(n))


def sound(folder):
    files = mixed_files(seed=5)
    archive = _packed(folder, files, b"".join(path.encode() + b"\r\n" for path in files))
    return Tricky(archive, b"".join(path.encode() + b"\r\n" for path in files))


def damaged(folder):
    whole = sound(folder)
    cut = folder / "cut.vdk"
    cut.write_bytes(whole.archive.read_bytes()[: whole.archive.stat().st_size * 2 // 3])
    return Tricky(cut, whole.names)


def mac_with_absent_entries(folder):
    entries = [b"first entry", None, bytes([0, 1, 0, 1]) + b"sound", None, bytes([0, 2, 0, 4]) + bytes(4)]
    head = struct.pack(">II", 25, len(entries))
    offset = len(head) + 8 * len(entries)
    table, data = b"", b""
    for entry in entries:
        table += struct.pack(">II", offset, 0 if entry is None else len(entry))
        if entry is not None:
            data += entry
            offset += len(entry)
    archive = folder / "mac.vdk"
    archive.write_bytes(head + table + data)
    return Tricky(archive)


def compressed_before_absent(folder):
    # PC retail: the marker after a compressed entry gives its span no bound; the
    # entry takes no more than its room, over the next entry and at the archive's end.
    files = {"a.txt": _text(300, 1), "b.txt": _text(200, 2), "c.txt": _text(100, 3)}
    lines = b"a.txt\r\nmissing.txt\r\nb.txt\r\nc.txt\r\ngone.txt\r\n"
    return Tricky(_packed(folder, files, lines), lines)


def two_entries_at_one_path(folder):
    files = {"one.txt": b"first", "two.txt": b"second", "three.txt": b"third"}
    archive = _packed(folder, files, b"one.txt\r\ntwo.txt\r\nthree.txt\r\n")
    return Tricky(archive, b"maps\\same.txt\r\nmaps/same.txt\r\nMAPS/Same.TXT\r\n")


def unsafe_and_unwritable_lines(folder):
    files = {"one.txt": b"first", "two.txt": b"second", "three.txt": b"third", "four.txt": b"fourth"}
    archive = _packed(folder, files, b"one.txt\r\ntwo.txt\r\nthree.txt\r\nfour.txt\r\n")
    return Tricky(archive, b"ok.txt\r\n..\\up.txt\r\nsub/\r\n" + b"x" * 300 + b".txt\r\n")


def names_that_are_no_utf8(folder):
    files = {"one.txt": b"first", "two.txt": b"second", "three.txt": b"third"}
    archive = _packed(folder, files, b"one.txt\r\ntwo.txt\r\nthree.txt\r\n")
    # The unsafe line's detail quotes a cut sequence: each stray byte is one U+FFFD.
    return Tricky(archive, b"caf\xe9.txt\r\nmaps\\na\xefve.dat\r\n..\\\xe2\xa8\xe9vil.txt\r\n")


def cp1252_names(folder):
    case = names_that_are_no_utf8(folder)
    return Tricky(case.archive, case.names, "cp1252")


def list_with_a_byte_order_mark(folder):
    files = {"one.txt": b"first", "two.txt": b"second"}
    archive = _packed(folder, files, b"one.txt\r\ntwo.txt\r\n")
    return Tricky(archive, b"\xef\xbb\xbfa first name longer than sixteen bytes.txt\r\nsecond.txt\r\n")


CASES = {
    "sound": sound,
    "damaged": damaged,
    "mac-absent": mac_with_absent_entries,
    "lz-before-absent": compressed_before_absent,
    "one-path": two_entries_at_one_path,
    "unsafe": unsafe_and_unwritable_lines,
    "not-utf8": names_that_are_no_utf8,
    "cp1252": cp1252_names,
    "bom": list_with_a_byte_order_mark,
}


def shown(text):
    """A text as vdk's JSON shows it: each byte that is no UTF-8 (a surrogate, in a
    str from the module) as U+FFFD."""
    return "".join("\ufffd" if 0xDC80 <= ord(c) <= 0xDCFF else c for c in text)


def vdk_listing(case):
    """vdk list --all --format json's rows, by entry number."""
    out = run_vdk("list", "--all", "--format", "json", *case.vdk_arguments(), case.archive, check=False)
    assert out.returncode in (0, 1), out.stderr
    import json
    return {row["entry"]: row for row in json.loads(out.stdout)}


def vdk_problems(case):
    """vdk test --format json: [(entry, kind, detail)] in table order."""
    import json
    out = run_vdk("test", "--format", "json", *case.vdk_arguments(), case.archive, check=False)
    report = json.loads(out.stdout)
    return [(entry["entry"], problem["kind"], problem["detail"]) for entry in report["entries"]
            for problem in entry["problems"]]


def vdk_extract_lines(case, out, collisions):
    """vdk extract's status and its stderr lines (without the name list's note)."""
    run = run_vdk("extract", *case.vdk_arguments(), "--collisions", collisions, "-o", out, case.archive, check=False)
    lines = [os.fsdecode(line) for line in run.stderr.splitlines()]
    return run.returncode, [line[len("vdk: "):] for line in lines if not line.startswith("vdk: names from")]
