"""Mode "a": an archive changed entry by entry is byte for byte what vdk update
writes from the same changes, its list gains the added lines, and a failure
leaves the old archive as it was."""

import os
import shutil

import pytest

import quarrow
from conftest import build, mac_files, mixed_files, run_vdk, truncated_copy, write_tree


def vdk_update(tmp_path, built, changed, new_lines, removes, level="fast"):
    """vdk update of a copy of the archive with the changed files in a folder and a
    list with the new lines at its end; the archive's bytes and the list's."""
    work = tmp_path / "by-vdk"
    work.mkdir()
    shutil.copyfile(built.archive, work / "game.vdk")
    write_tree(work / "changes", changed)
    arguments = ["update", "-q", work / "game.vdk", "-i", work / "changes", "--level", level]
    if built.names is not None:
        new_list = built.names.read_bytes() + b"".join(line.encode().replace(b"/", b"\\") + b"\r\n"
                                                      for line in new_lines)
        (work / "new.txt").write_bytes(new_list)
        arguments += ["-l", work / "new.txt"]
    for pattern in removes:
        arguments += ["--remove", pattern]
    run_vdk(*arguments)
    return (work / "game.vdk").read_bytes(), (work / "new.txt").read_bytes() if built.names else None


def test_replace_add_and_remove_write_what_vdk_update_writes(tmp_path):
    files = mixed_files(count=6)
    built = build(tmp_path, files=files)
    names = list(files)
    changed = {names[1]: b"changed " * 500, names[3]: files[names[3]], "maps/new one.map": b"added" * 99}
    expected, expected_list = vdk_update(tmp_path, built, changed, ["maps/new one.map"], [f"#4"])
    with quarrow.VdkFile(built.archive, "a") as archive:
        assert archive.read(names[1]) == files[names[1]]  # reads see the archive as it was opened
        archive.writestr(names[1], changed[names[1]])
        (tmp_path / "same.bin").write_bytes(files[names[3]])
        archive.write(tmp_path / "same.bin", names[3])  # unchanged: copied as it lies
        archive.writestr("maps/new one.map", changed["maps/new one.map"])
        archive.remove(4)
    assert built.archive.read_bytes() == expected
    assert built.names.read_bytes() == expected_list
    assert archive.result.copied == len(files) - 2 and archive.result.entries == len(files) + 1
    with quarrow.VdkFile(built.archive) as back:
        assert back.read("maps/new one.map") == changed["maps/new one.map"]
        assert names[4] not in back.namelist()
    assert [name for name in os.listdir(tmp_path) if name.startswith(".quarrow") or name.endswith(".partial")] == []


def test_mac_shareware_entries_change_by_their_numbers(tmp_path):
    files = mac_files(count=4)
    built = build(tmp_path, "mac-shareware", files)
    expected, _ = vdk_update(tmp_path, built, {"2.xxx": b"new bytes for two"}, [], ["#0"])
    with quarrow.VdkFile(built.archive, "a") as archive:
        archive.writestr(archive.getinfo("2.xxx"), b"new bytes for two")
        archive.remove("0.xxx")
    assert built.archive.read_bytes() == expected


def test_what_cannot_be_changed_is_refused_and_the_old_archive_stays(tmp_path):
    built = build(tmp_path)
    before = built.archive.read_bytes()
    with pytest.raises(quarrow.UnsafePath):
        with quarrow.VdkFile(built.archive, "a") as archive:
            archive.writestr("../up.bin", b"x")
    with pytest.raises(RuntimeError):
        with quarrow.VdkFile(built.archive, "a") as archive:
            archive.writestr("fine.bin", b"x")
            raise RuntimeError("the script failed half-way")
    with quarrow.VdkFile(built.archive, "a") as archive:
        with pytest.raises(KeyError):
            archive.remove("no/such/entry")
    with quarrow.VdkFile(built.archive, "a", names=built.names.read_bytes()) as archive:
        with pytest.raises(ValueError, match="names=PATH"):
            archive.writestr("brand/new.bin", b"x")
    with pytest.raises(TypeError, match="at a path"):
        quarrow.VdkFile(open(built.archive, "rb"), "a")
    assert built.archive.read_bytes() == before
    assert [name for name in os.listdir(tmp_path) if name.startswith(".quarrow")] == []
    # A damaged archive is refused, as vdk update refuses it, unless force=True.
    damaged = truncated_copy(built, tmp_path, len(before) - 40)
    with pytest.raises(quarrow.PackError, match=r"is damaged .*force=True carries over") as raised:
        with quarrow.VdkFile(damaged, "a") as archive:
            archive.writestr(archive.namelist()[0], b"x")
    assert raised.value.notes and all(": " in note for note in raised.value.notes)
    with quarrow.VdkFile(damaged, "a", force=True) as archive:
        archive.writestr(archive.namelist()[0], b"x")
    assert archive.result.notes[0].endswith("; left out")
    assert quarrow.VdkFile(damaged).testvdk() == []
