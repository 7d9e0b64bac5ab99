"""Reading: the listing is vdk's, the bytes are quarrow's, for every edition that
can be read, sound or damaged, from a path or a file object."""

import ast
import errno
import importlib.metadata
import io
import os
import re
import threading
import struct

import pytest

import quarrow
from conftest import (READABLE_EDITIONS, SAMPLE, SOURCE, build, mac_files, mixed_files, quarrow_extracts, run_vdk,
                      truncated_copy, vdk_json)


def listing_as_vdk_gives_it(archive):
    return [{"entry": i.number, "name": i.filename, "size": i.file_size, "packed": i.compress_size,
             "method": i.method, "offset": i.offset, "flags": i.flags} for i in archive.infolist()]


def vdk_listing(path, *names):
    rows = vdk_json("list", "-q", "--format", "json", *names, path)
    for row in rows:
        row.pop("name_hex", None)
    return rows


def built_for(tmp_path, edition):
    return build(tmp_path, edition, mac_files() if edition == "mac-shareware" else None)


@pytest.mark.parametrize("edition", READABLE_EDITIONS)
def test_listing_and_bytes_match_vdk_and_quarrow(tmp_path, edition):
    built = built_for(tmp_path, edition)
    written = quarrow_extracts(built.archive, built.names, tmp_path / "run")
    with quarrow.VdkFile(built.archive) as archive:
        assert archive.edition is quarrow.Edition(edition)
        assert listing_as_vdk_gives_it(archive) == vdk_listing(built.archive)
        assert archive.name_list == (None if built.names is None else str(built.names))
        # Every entry, last first, is the file quarrow writes.
        assert {info.filename: archive.read(info) for info in reversed(archive.infolist())} == written


@pytest.mark.parametrize("edition", ["pc-retail", "mac-shareware"])
def test_a_damaged_archive_reads_as_quarrow_writes_it_in_any_order(tmp_path, edition):
    built = built_for(tmp_path, edition)
    damaged = truncated_copy(built, tmp_path, built.archive.stat().st_size * 2 // 3)
    written = quarrow_extracts(damaged, built.names, tmp_path / "run")
    with quarrow.VdkFile(damaged, names=built.names) as archive:
        assert listing_as_vdk_gives_it(archive) == vdk_listing(damaged, *(["-n", built.names] if built.names else []))
        assert any("truncated" in info.flags for info in archive.infolist())
        infos = archive.infolist()
        for order in (infos, infos[::-1], infos[1::2] + infos[::2]):
            read = {}
            for info in order:
                try:
                    read[info.filename] = archive.read(info.number)
                except quarrow.BadArchive:  # a Mac length gone negative: where a full run stops
                    assert info.offset >= damaged.stat().st_size
            assert read == {name: data for name, data in written.items() if name in read}
            assert len(read) >= len(written)


def test_flags_unsafe_and_dup_are_those_of_list_l(tmp_path):
    built = build(tmp_path, files={"a.txt": b"one", "b.txt": b"two", "c.txt": b"three"})
    other = tmp_path / "other.txt"
    other.write_bytes(b"a.txt\r\n..\\escape.txt\r\na.txt\r\n")
    with quarrow.VdkFile(built.archive, names=other) as archive:
        assert listing_as_vdk_gives_it(archive) == vdk_listing(built.archive, "-n", other)
        flags = {info.number: info.flags for info in archive}
    assert flags[1] == ["unsafe"] and "dup" in flags[2]


def test_names_come_as_path_bytes_or_file_object_and_in_a_character_set(tmp_path):
    built = build(tmp_path, files={"caf\xe9.txt": b"coffee", "plain.txt": b"tea"})
    cp1252 = "caf\xe9.txt\r\nplain.txt\r\n".encode("cp1252")
    for names in (cp1252, io.BytesIO(cp1252)):
        with quarrow.VdkFile(built.archive, names=names, name_encoding="cp1252") as archive:
            assert archive.namelist() == ["caf\xe9.txt", "plain.txt"]
            assert archive.read("caf\xe9.txt") == b"coffee"
    with quarrow.VdkFile(built.archive, names=cp1252) as archive:  # the bytes as they are
        assert archive.infolist()[0].filename_bytes == b"caf\xe9.txt"
        assert archive.infolist()[0].filename == "caf\udce9.txt"
    with quarrow.VdkFile(built.archive, names=built.names) as archive:
        assert archive.read("plain.txt") == b"tea"
    with pytest.raises(ValueError, match="unknown character set"):
        quarrow.VdkFile(built.archive, name_encoding="no-such-set")


def test_without_a_list_entries_are_named_by_number(tmp_path):
    built = build(tmp_path, files={"x.txt": b"x"})
    built.names.unlink()
    with quarrow.VdkFile(built.archive) as archive:
        assert archive.name_list is None
        assert archive.namelist() == ["0.xxx"]


def test_a_file_object_reads_like_the_file(tmp_path):
    built = build(tmp_path)
    data = built.archive.read_bytes()
    with quarrow.VdkFile(built.archive) as by_path, quarrow.VdkFile(io.BytesIO(data), names=built.names) as by_object:
        assert listing_as_vdk_gives_it(by_object) == listing_as_vdk_gives_it(by_path)
        for info in by_path:
            assert by_object.read(info.number) == by_path.read(info)
            with by_object.open(info.number) as stream:
                assert stream.read() == by_path.read(info)


class ShortReads(io.BytesIO):
    """A file object that delivers less than it holds."""

    def read(self, n=-1):
        return super().read(n)[: max(0, n // 2)] if n and n > 8 else super().read(n)


def test_a_file_object_that_fails_raises_instead_of_giving_wrong_bytes(tmp_path):
    built = build(tmp_path)
    with pytest.raises(OSError, match="returned"):
        with quarrow.VdkFile(ShortReads(built.archive.read_bytes()), names=built.names) as archive:
            for info in archive:
                archive.read(info)
    with pytest.raises(TypeError):
        quarrow.VdkFile(object())


def test_what_cannot_be_read_raises_its_exception(tmp_path):
    mac_retail = tmp_path / "retail.vdk"
    mac_retail.write_bytes(struct.pack(">II", 24, 3) + bytes(40))
    with pytest.raises(quarrow.UnknownLayout, match="Mac retail") as raised:
        quarrow.VdkFile(mac_retail)
    assert isinstance(raised.value, quarrow.BadArchive)
    text = tmp_path / "notes.vdk"
    text.write_bytes(b"\xff\xff\xff\x7fthis is no archive")
    with pytest.raises(quarrow.BadArchive, match="not a .vdk archive") as raised:
        quarrow.VdkFile(text)
    assert raised.value.kind == "ERangeError"
    with pytest.raises(quarrow.OpenError, match="cannot open archive .*no-such.vdk") as raised:
        quarrow.VdkFile(tmp_path / "no-such.vdk")
    assert isinstance(raised.value, OSError) and isinstance(raised.value, quarrow.Error)
    # Of the built-in kind the system's reason makes it, as open() and zipfile raise it.
    for path, system_kind, code in [(tmp_path / "no-such.vdk", FileNotFoundError, errno.ENOENT),
                                    (tmp_path, IsADirectoryError, errno.EISDIR)]:
        with pytest.raises(system_kind) as raised:
            quarrow.VdkFile(path)
        assert isinstance(raised.value, quarrow.OpenError)
        assert raised.value.errno == code and raised.value.filename == str(path) and raised.value.strerror
        assert raised.value.kind == "EFOpenError" and str(raised.value).startswith("cannot open archive ")


def test_missing_members_and_closed_archives_raise():
    with quarrow.VdkFile(SAMPLE) as archive:
        with pytest.raises(KeyError):
            archive.getinfo("no/such/entry")
        with pytest.raises(quarrow.NoEntry, match="holds no data"):
            archive.read(2)  # absent
        with pytest.raises(quarrow.NoEntry, match="no entry 999"):
            archive.read(999)
        stream = archive.open(0)
    with pytest.raises(ValueError, match="closed"):
        archive.read(0)
    assert stream.read(4) == archive_first_bytes()  # an open stream keeps the archive
    stream.close()
    with pytest.raises(ValueError, match="closed"):
        stream.read()


def test_wrong_arguments_are_said_in_the_modules_words(tmp_path):
    built = build(tmp_path)
    cases = [
        (lambda archive: archive.read(-1), quarrow.NoEntry, "there is no entry -1 "),
        (lambda archive: archive.read(2**40), quarrow.NoEntry, f"there is no entry {2**40} "),
        (lambda archive: archive.open(-3), quarrow.NoEntry, "there is no entry -3 "),
        (lambda archive: quarrow.VdkFile(built.archive, names=open(built.names)), TypeError, "binary file"),
        (lambda archive: quarrow.VdkFile(open(built.archive)), TypeError, "text-mode"),
        (lambda archive: quarrow.pack(built.folder, tmp_path / "x.vdk", names=built.names, threads=-1), ValueError,
         "threads must be"),
        (lambda archive: archive.testvdk(threads=1000), ValueError, "threads must be"),
        (lambda archive: archive.read(2**70), quarrow.NoEntry, f"there is no entry {2**70} "),
        (lambda archive: archive.read(b"bytes"), TypeError, "named by a str"),
        (lambda archive: archive.open(0).read("x"), TypeError, "number of bytes or None"),
        (lambda archive: archive.open(0).seek(2**70), OverflowError, "past any position"),
        (lambda archive: archive.open(0).seek(1.5), TypeError, "whole number"),
        (lambda archive: archive.select(5), TypeError, "patterns as str"),
        (lambda archive: archive.select("*", exclude=[None]), TypeError, "patterns as str"),
    ]
    with quarrow.VdkFile(built.archive, names=built.names) as archive:
        for call, kind, words in cases:
            with pytest.raises(kind, match=words) as raised:
                call(archive)
            assert "incompatible" not in str(raised.value) and "pybind11" not in str(raised.value)
        # Sizes past what any entry holds read the rest, as io's streams do.
        assert archive.open(0).read(2**70) == archive.read(0) == archive.open(0).read(-7)


def test_a_file_objects_own_failure_comes_through_as_it_raised_it(tmp_path):
    data = build(tmp_path).archive.read_bytes()

    class Refusing(io.BytesIO):
        def read(self, n=-1):
            if self.tell() > 0:
                raise PermissionError(13, "refused by the file object")
            return super().read(n)

    with pytest.raises(PermissionError) as raised:
        with quarrow.VdkFile(Refusing(data)) as archive:
            for info in archive:
                archive.read(info)
    assert raised.value.errno == 13 and str(raised.value) == "[Errno 13] refused by the file object"


def archive_first_bytes():
    return run_vdk("cat", "-q", SAMPLE, "#0").stdout[:4]


@pytest.mark.parametrize("edition", ["pc-retail", "mac-shareware"])
def test_testvdk_finds_the_problems_vdk_test_finds(tmp_path, edition):
    built = built_for(tmp_path, edition)
    with quarrow.VdkFile(built.archive) as archive:
        assert archive.testvdk() == []
    damaged = truncated_copy(built, tmp_path, built.archive.stat().st_size * 3 // 5)
    names = ["-n", built.names] if built.names else []
    report = vdk_json("test", "-q", "--format", "json", *names, damaged)
    with quarrow.VdkFile(damaged, names=built.names) as archive:
        found = [(p.number, p.filename, p.kind, p.detail) for p in archive.testvdk()]
    assert found == [(entry["entry"], entry["name"], problem["kind"], problem["detail"])
                     for entry in report["entries"] for problem in entry["problems"]]
    assert found


def test_reads_from_four_threads_at_once_give_every_entry_whole(tmp_path):
    built = build(tmp_path, files=mixed_files(seed=5, count=24))
    with quarrow.VdkFile(built.archive) as archive:
        expected = {info.number: archive.read(info) for info in archive}
        got = {}

        def read_quarter(k):
            for info in archive.infolist()[k::4]:
                got[info.number] = archive.read(info)

        threads = [threading.Thread(target=read_quarter, args=(k,)) for k in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    assert got == expected


@pytest.mark.parametrize("name,also", [
    ("BadArchive", None), ("UnknownLayout", "BadArchive"), ("OpenError", OSError), ("CreateError", OSError),
    ("WriteError", OSError), ("DiskFull", OSError), ("SystemFailure", OSError), ("UnsafePath", None),
    ("NoEntry", LookupError), ("NameListError", IndexError), ("OutOfMemory", MemoryError), ("PackError", None)])
def test_every_failure_kind_is_an_error(name, also):
    kind = getattr(quarrow, name)
    assert issubclass(kind, quarrow.Error) and kind.__doc__
    if also is not None:
        assert issubclass(kind, getattr(quarrow, also) if isinstance(also, str) else also)


def test_the_type_stub_covers_the_public_api():
    stub = ast.parse(open(os.path.join(os.path.dirname(quarrow.__file__), "__init__.pyi")).read())
    declared = {node.name for node in stub.body if isinstance(node, (ast.ClassDef, ast.FunctionDef))}
    # The native part's classes, re-exported ("import X as X").
    declared |= {alias.asname for node in stub.body if isinstance(node, ast.ImportFrom) for alias in node.names
                 if alias.asname == alias.name}
    assert set(quarrow.__all__) <= declared
    assert os.path.exists(os.path.join(os.path.dirname(quarrow.__file__), "py.typed"))


def test_is_vdkfile_printdir_and_stream_mode_as_zipfile_has_them(tmp_path, capsys):
    built = build(tmp_path)
    assert quarrow.is_vdkfile(built.archive)
    with open(built.archive, "rb") as file:
        file.seek(5)
        assert quarrow.is_vdkfile(file) and file.tell() == 5  # left where it was
    for name, data in [("empty.bin", b""), ("text.txt", b"\xff\xff\xff\x7fno table fits here")]:
        (tmp_path / name).write_bytes(data)
        assert not quarrow.is_vdkfile(tmp_path / name)
    assert not quarrow.is_vdkfile(tmp_path / "no-such.vdk")
    assert not quarrow.is_vdkfile(tmp_path)
    with quarrow.VdkFile(built.archive, names=built.names) as archive:
        archive.printdir()
        lines = capsys.readouterr().out.splitlines()
        assert lines[0].split() == ["Entry", "Size", "File", "Name"]
        assert [line.split(None, 2)[2] for line in lines[1:]] == archive.namelist()
        with archive.open(archive.infolist()[0]) as stream:
            assert stream.mode == "r"


def test_the_version_is_the_projects_and_the_installed_metadata_says_it():
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as lists:
        version = re.search(r"project\(quarrow VERSION ([0-9.]+)", lists.read()).group(1)
    assert quarrow.__version__ == version
    if os.environ.get("QUARROW_INSTALLED_AS_WHEEL"):
        assert importlib.metadata.version("quarrow") == version
        assert "MIT" in importlib.metadata.metadata("quarrow")["License"]
