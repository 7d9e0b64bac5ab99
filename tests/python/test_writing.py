"""Writing: an archive written entry by entry or packed from a folder is byte for
byte what vdk pack writes from the same files."""

import errno
import gc
import io
import os

import pytest

import quarrow
from conftest import build, mac_files, run_vdk, write_tree


@pytest.mark.parametrize("edition,level", [("pc-retail", "fast"), ("pc-shareware", "best"), ("demo", "store"),
                                           ("pc-retail", "fastest"), ("mac-shareware", "fast")])
def test_entry_by_entry_and_pack_write_what_vdk_pack_writes(tmp_path, edition, level):
    files = mac_files() if edition == "mac-shareware" else None
    built = build(tmp_path, edition, files, level=level, store=level == "store")
    expected = built.archive.read_bytes()
    # Entry by entry, half from files and half from bytes.
    written = tmp_path / "written.vdk"
    names = tmp_path / "written.txt"
    with quarrow.VdkFile(written, "w", edition=quarrow.Edition(edition), level=level, names=names) as archive:
        for k, (arcname, data) in enumerate(built.files.items()):
            if k % 2:
                archive.writestr(arcname, data)
            else:
                archive.write(os.path.join(built.folder, *arcname.split("/")), arcname)
    assert written.read_bytes() == expected
    assert archive.result.entries == len(built.files)
    if built.names:  # the same lines, with backslashes between folders as the game writes them
        assert names.read_bytes() == built.names.read_bytes().replace(b"/", b"\\")
    else:
        assert not names.exists()
    # The folder's whole job, on any number of threads.
    for threads in (1, 3):
        result = quarrow.pack(built.folder, tmp_path / "packed.vdk", edition=edition, names=built.names, level=level,
                              threads=threads)
        assert (tmp_path / "packed.vdk").read_bytes() == expected
    assert result.present == len(built.files) and result.archive_bytes == len(expected)
    with quarrow.VdkFile(written, names=names if built.names else None) as archive:
        assert archive.testvdk() == []


def test_notes_say_what_vdk_pack_says(tmp_path):
    write_tree(tmp_path / "in", {"here.txt": b"here"})
    (tmp_path / "list.txt").write_bytes(b"here.txt\r\nmissing.txt\r\n")
    result = quarrow.pack(tmp_path / "in", tmp_path / "out.vdk", names=tmp_path / "list.txt")
    assert result.entries == 2 and result.present == 1
    vdk = run_vdk("pack", "-e", "pc-retail", "-i", tmp_path / "in", "-l", tmp_path / "list.txt", "-o",
                  tmp_path / "vdk.vdk", "--allow-missing")
    assert all(note in vdk.stderr.decode() for note in result.notes)
    assert (tmp_path / "out.vdk").read_bytes() == (tmp_path / "vdk.vdk").read_bytes()


def test_pack_with_a_base_copies_what_did_not_change_as_vdk_pack_base_does(tmp_path):
    built = build(tmp_path)
    changed = next(path for path in built.files if built.files[path])
    write_tree(built.folder, {changed: b"changed since the base was packed\r\n" * 40})
    result = quarrow.pack(built.folder, tmp_path / "new.vdk", names=built.names, base=built.archive)
    assert result.present == len(built.files)
    assert result.copied == result.present - 1
    run_vdk("pack", "-q", "-e", "pc-retail", "-i", built.folder, "-l", built.names, "-o", tmp_path / "vdk.vdk",
            "--base", built.archive)
    assert (tmp_path / "new.vdk").read_bytes() == (tmp_path / "vdk.vdk").read_bytes()
    with pytest.raises(quarrow.PackError, match="edition"):
        quarrow.pack(built.folder, tmp_path / "other.vdk", names=built.names, edition="demo", base=built.archive)


def test_what_cannot_be_written_raises_and_leaves_nothing(tmp_path):
    target = tmp_path / "new.vdk"
    with pytest.raises(quarrow.UnsafePath, match="leaves the output folder"):
        with quarrow.VdkFile(target, "w") as archive:
            archive.writestr("../escape.txt", b"x")
    with pytest.raises(RuntimeError):
        with quarrow.VdkFile(target, "w") as archive:
            archive.writestr("fine.txt", b"x")
            raise RuntimeError("the script failed half-way")
    assert not target.exists()
    assert [name for name in os.listdir(tmp_path) if name.startswith(".quarrow")] == []
    with pytest.raises(ValueError, match="Mac retail"):
        quarrow.VdkFile(target, "w", edition=quarrow.Edition.MAC_RETAIL)
    with pytest.raises(ValueError, match="level"):
        quarrow.VdkFile(target, "w", level="ultra")
    with pytest.raises(quarrow.PackError, match="does not exist"):
        quarrow.pack(tmp_path / "no-such-folder", target, names=tmp_path / "list.txt")
    with quarrow.VdkFile(target, "w") as archive:
        with pytest.raises(FileNotFoundError):
            archive.write(tmp_path / "no-such-file")
        with pytest.raises(ValueError, match="mode 'r'|writing"):
            archive.read(0)
    with quarrow.VdkFile(target) as archive:
        assert len(archive) == 0
        with pytest.raises(ValueError, match="mode 'w'"):
            archive.writestr("a", b"")


def test_a_refused_entry_leaves_the_writer_as_it_was(tmp_path):
    target = tmp_path / "new.vdk"
    with quarrow.VdkFile(target, "w") as archive:
        with pytest.raises(quarrow.UnsafePath):
            archive.writestr("../up.bin", b"refused")
        archive.writestr("kept.bin", b"kept")
        with pytest.raises(quarrow.UnsafePath):
            archive.write(__file__, "../up.py")
        archive.writestr("second.bin", b"second")
    with quarrow.VdkFile(target, names=None) as archive:
        assert [archive.read(info) for info in archive.infolist()] == [b"kept", b"second"]
    assert [name for name in os.listdir(tmp_path) if name.startswith(".quarrow")] == []


def test_a_writer_never_closed_writes_when_collected_and_leaves_no_staging(tmp_path):
    target = tmp_path / "forgotten.vdk"
    archive = quarrow.VdkFile(target, "w", edition=quarrow.Edition.MAC_SHAREWARE)
    archive.writestr("0.xxx", b"written all the same")
    with pytest.warns(ResourceWarning, match="was not closed"):
        del archive
        gc.collect()
    assert target.exists()
    with quarrow.VdkFile(target) as archive:
        assert archive.read(0) == b"written all the same"
    assert [name for name in os.listdir(tmp_path) if name.startswith(".quarrow")] == []


def test_the_name_list_goes_where_reading_finds_it_and_no_other_list_is_replaced(tmp_path):
    target = tmp_path / "mod.vdk"
    with quarrow.VdkFile(target, "w", edition=quarrow.Edition.DEMO) as archive:
        archive.writestr("maps/north.map", b"north")
        archive.writestr("readme.txt", b"read me")
    assert (tmp_path / "Demo.txt").read_bytes() == b"maps\\north.map\r\nreadme.txt\r\n"
    with quarrow.VdkFile(target) as archive:
        assert archive.namelist() == ["maps/north.map", "readme.txt"]
    # The same lines again are no conflict; other lines are another archive's list.
    with quarrow.VdkFile(target, "w", edition=quarrow.Edition.DEMO) as archive:
        archive.writestr("maps/north.map", b"north again")
        archive.writestr("readme.txt", b"read me")
    with pytest.raises(FileExistsError, match="Demo.txt is there with other lines"):
        with quarrow.VdkFile(tmp_path / "other.vdk", "w", edition=quarrow.Edition.DEMO) as archive:
            archive.writestr("other.txt", b"other")
    assert not (tmp_path / "other.vdk").exists()
    with quarrow.VdkFile(tmp_path / "other.vdk", "w", edition=quarrow.Edition.DEMO, names=False) as archive:
        archive.writestr("other.txt", b"other")
    assert (tmp_path / "Demo.txt").read_bytes() == b"maps\\north.map\r\nreadme.txt\r\n"
    assert [name for name in os.listdir(tmp_path) if name.startswith(".quarrow")] == []


def test_failures_of_the_system_are_the_built_in_kind_of_their_reason(tmp_path):
    # A file where a folder should be: NotADirectoryError; no folder: FileNotFoundError.
    (tmp_path / "file").write_bytes(b"")
    built = build(tmp_path, files={"a/b.txt": b"one"})
    cases = [
        (lambda: quarrow.pack(built.folder, tmp_path / "file" / "x.vdk", names=built.names),
         quarrow.PackError, NotADirectoryError, errno.ENOTDIR, tmp_path / "file" / "x.vdk"),
        (lambda: quarrow.pack(built.folder, tmp_path / "none" / "x.vdk", names=built.names),
         quarrow.PackError, FileNotFoundError, errno.ENOENT, tmp_path / "none" / "x.vdk"),
        (lambda: quarrow.VdkFile(built.archive, names=built.names).extractall(tmp_path / "file"),
         quarrow.CreateError, NotADirectoryError, errno.ENOTDIR, tmp_path / "file"),
        (lambda: quarrow.VdkFile(built.archive, names=tmp_path / "none.txt"),
         FileNotFoundError, FileNotFoundError, errno.ENOENT, tmp_path / "none.txt"),
    ]
    for k, (action, library_kind, system_kind, code, filename) in enumerate(cases):
        with pytest.raises(system_kind) as raised:
            action()
        error = raised.value
        assert isinstance(error, library_kind) and isinstance(error, quarrow.Error), k
        assert (error.errno, error.strerror, error.filename) == (code, os.strerror(code), str(filename)), k
        assert "[Errno" not in str(error) and str(error) == error.message, k
    # Inside the output folder: the folder that cannot be made is the one named.
    (tmp_path / "out").mkdir()
    (tmp_path / "out" / "a").write_bytes(b"in the way")
    with quarrow.VdkFile(built.archive, names=built.names) as archive:
        with pytest.raises(NotADirectoryError) as raised:
            archive.extractall(tmp_path / "out")
        assert isinstance(raised.value, quarrow.CreateError) and raised.value.filename == str(tmp_path / "out" / "a")
        failures = archive.extractall(tmp_path / "out", keep_going=True)
        assert [type(f.error).__mro__[1:3] for f in failures] == [(quarrow.CreateError, quarrow.Error)]
        assert failures[0].error.errno == errno.ENOTDIR


def test_an_archive_written_to_a_file_object_is_what_a_path_gets(tmp_path):
    files = {"maps/a.map": b"north" * 300, "b.txt": b"", "c.bin": bytes(range(256)) * 8}
    with quarrow.VdkFile(tmp_path / "by-path.vdk", "w", names=tmp_path / "by-path.txt") as archive:
        for arcname, data in files.items():
            archive.writestr(arcname, data)
    out, names = io.BytesIO(b"head"), io.BytesIO()
    out.seek(4)
    with quarrow.VdkFile(out, "w", names=names) as archive:
        for arcname, data in files.items():
            archive.writestr(arcname, data)
    assert out.getvalue() == b"head" + (tmp_path / "by-path.vdk").read_bytes()
    assert names.getvalue() == (tmp_path / "by-path.txt").read_bytes()
    with quarrow.VdkFile(io.BytesIO(out.getvalue()[4:]), names=names.getvalue()) as back:
        assert {info.filename: back.read(info) for info in back} == files
    # No folder beside a file object: by default no list at all, and no staging left.
    before = set(os.listdir(tmp_path))
    plain = io.BytesIO()
    with quarrow.VdkFile(plain, "w", edition="demo") as archive:
        archive.writestr("x.txt", b"x")
    assert plain.getvalue() and set(os.listdir(tmp_path)) == before
    for wrong, message in [(io.StringIO(), "binary mode"), (object(), "writable binary file object")]:
        with pytest.raises(TypeError, match=message):
            quarrow.VdkFile(wrong, "w")
    with pytest.raises(TypeError, match="binary mode"):
        quarrow.VdkFile(io.BytesIO(), "w", names=io.StringIO())


def test_smaller_things_a_zipfile_user_expects(tmp_path):
    source = tmp_path / "in" / "data.bin"
    source.parent.mkdir()
    source.write_bytes(b"data")
    os.chdir(tmp_path / "in")
    # A path without an arcname is stored as given, without "/" at its head or ".." in it.
    with quarrow.VdkFile(tmp_path / "a.vdk", "w", names=tmp_path / "a.txt") as archive:
        archive.write(source)
        archive.write("../in/./data.bin")
        with pytest.raises(IsADirectoryError):
            archive.write(tmp_path)
    stored = str(source).lstrip("/")
    assert (tmp_path / "a.txt").read_bytes() == (stored.replace("/", "\\") + "\r\nin\\data.bin\r\n").encode()
    # Mac shareware notes name the entry written from bytes, never the staging file.
    with quarrow.VdkFile(tmp_path / "m.vdk", "w", edition="mac-shareware") as archive:
        archive.writestr("wind.snd", b"RIFF....WAVEfmt ")
    assert archive.result.notes == ["wind.snd is extracted as 0.xxx"]
    # An entry of one archive is no key to another.
    with quarrow.VdkFile(tmp_path / "a.vdk", names=tmp_path / "a.txt") as first, \
            quarrow.VdkFile(tmp_path / "a.vdk", names=tmp_path / "a.txt") as second:
        for call in (second.read, second.open, second.extract):
            with pytest.raises(ValueError, match="of another archive"):
                call(first.infolist()[0])
        with pytest.raises(ValueError, match="of another archive"):
            second.extractall(tmp_path / "out", members=[first.infolist()[1]])
        assert second.read(second.infolist()[0]) == b"data"
