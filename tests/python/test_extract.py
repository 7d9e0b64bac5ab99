"""Extraction keeps vdk extract's promises: quarrow's files, nothing outside the
folder, links not followed, no half files, unsafe lines refused, the disk guarded."""

import io
import os
import struct

import pytest

import quarrow
from conftest import build, quarrow_extracts, tree_of


def test_extractall_writes_what_quarrow_writes(tmp_path):
    built = build(tmp_path)
    expected = quarrow_extracts(built.archive, built.names, tmp_path / "run")
    with quarrow.VdkFile(built.archive) as archive:
        assert archive.extractall(tmp_path / "out") == []
        assert tree_of(tmp_path / "out") == expected
        path = archive.extract("folder1/file1.dat", tmp_path / "one")
        assert path == os.path.join(str(tmp_path / "one"), "folder1", "file1.dat")
        assert open(path, "rb").read() == expected["folder1/file1.dat"]
        os.chdir(tmp_path / "one")  # the default folder
        archive.extractall(members=["empty.txt", archive.getinfo("folder0/file0.dat")])
    assert sorted(tree_of(tmp_path / "one")) == ["empty.txt", "folder0/file0.dat", "folder1/file1.dat"]


UNSAFE_LINES = [b"..\\escape.txt", b"../escape.txt", b"a/../../escape.txt"]


@pytest.mark.parametrize("line", UNSAFE_LINES)
def test_an_unsafe_line_is_refused_and_nothing_lands_outside(tmp_path, line):
    built = build(tmp_path, files={"a.txt": b"one", "b.txt": b"two", "c.txt": b"three"})
    names = b"a.txt\r\n" + line + b"\r\nc.txt\r\n"
    with quarrow.VdkFile(built.archive, names=names) as archive:
        with pytest.raises(quarrow.UnsafePath, match="leaves the output folder"):
            archive.extractall(tmp_path / "out")
        assert tree_of(tmp_path / "out") == {"a.txt": b"one"}  # the first failure ends it
        failures = archive.extractall(tmp_path / "out", keep_going=True)
        assert [(f.info.number, type(f.error), f.error.kind) for f in failures] == [
            (1, quarrow.UnsafePath, "EUnsafePath")]
        assert tree_of(tmp_path / "out") == {"a.txt": b"one", "c.txt": b"three"}
        with pytest.raises(quarrow.UnsafePath):
            archive.extract(1, tmp_path / "out")
    assert not any(name.startswith("escape") for name in os.listdir(tmp_path))


def test_a_line_that_names_a_folder_is_not_written(tmp_path):
    built = build(tmp_path, files={"a.txt": b"one", "b.txt": b"two"})
    with quarrow.VdkFile(built.archive, names=b"a.txt\r\nsub/\r\n") as archive:
        assert "unwritable" in archive.getinfo("sub/").flags
        with pytest.raises(quarrow.CreateError, match="names a folder"):
            archive.extract("sub/", tmp_path / "out")


def test_symbolic_links_in_the_folder_are_not_followed_unless_asked(tmp_path):
    built = build(tmp_path)
    outside = tmp_path / "outside"
    outside.mkdir()
    (tmp_path / "out").mkdir()
    os.symlink(outside, tmp_path / "out" / "folder0")
    with quarrow.VdkFile(built.archive) as archive:
        with pytest.raises(quarrow.UnsafePath, match="symbolic link"):
            archive.extract("folder0/file0.dat", tmp_path / "out")
        assert os.listdir(outside) == []
        archive.extract("folder0/file0.dat", tmp_path / "out", follow_links=True)
        assert os.listdir(outside) == ["file0.dat"]


class FailsAfter(io.BytesIO):
    """A file object that raises once some reads have been made."""

    def __init__(self, data, reads):
        super().__init__(data)
        self.reads = reads

    def read(self, n=-1):
        self.reads -= 1
        if self.reads < 0:
            raise OSError("the device went away")
        return super().read(n)


def test_an_archive_that_fails_midway_leaves_no_half_file_and_the_older_one(tmp_path):
    built = build(tmp_path, files={"big.bin": os.urandom(200000), "small.txt": b"small"})
    (tmp_path / "out").mkdir()
    (tmp_path / "out" / "big.bin").write_bytes(b"the older file")
    source = FailsAfter(built.archive.read_bytes(), reads=1000)
    with quarrow.VdkFile(source, names=built.names) as archive:
        source.reads = 1  # the entry's header, and no more
        with pytest.raises(OSError, match="device went away"):
            archive.extractall(tmp_path / "out")
    assert tree_of(tmp_path / "out") == {"big.bin": b"the older file"}


def test_entries_that_claim_more_than_the_disk_holds_are_refused_before_writing(tmp_path):
    # Damaged Mac offsets 2 GiB apart claim that much each: 32 TiB from 128 KiB.
    count = 16384
    table = b"".join(struct.pack(">II", (i * 0x7FFF0000) & 0xFFFFFFFF, 1) for i in range(count))
    archive_path = tmp_path / "huge.vdk"
    archive_path.write_bytes(struct.pack(">II", 25, count) + table + b"x" * count)
    with quarrow.VdkFile(archive_path) as archive:
        with pytest.raises(quarrow.DiskFull, match="nothing written: the entries make 3518") as raised:
            archive.extractall(tmp_path / "out")
        assert isinstance(raised.value, OSError)
    assert not (tmp_path / "out").exists()
