"""vdk and the module, on one table of tricky archives (tricky_archives.py): the
same listing fields, problems, files written and messages."""

import os

import pytest

import quarrow
from conftest import tree_of
from tricky_archives import CASES, shown, vdk_extract_lines, vdk_listing, vdk_problems


@pytest.fixture(params=sorted(CASES))
def case(request, tmp_path):
    return CASES[request.param](tmp_path)


def opened(case):
    return quarrow.VdkFile(case.archive, names=case.names if case.names is not None else b"",
                           name_encoding=case.encoding)


def test_the_listing_is_vdks(case):
    rows = vdk_listing(case)
    with opened(case) as archive:
        infos = archive.infolist()
    present = {number: row for number, row in rows.items() if row["method"] != "absent"}
    assert [info.number for info in infos] == sorted(present)
    for info in infos:
        row = present[info.number]
        name_bytes = bytes.fromhex(row["name_hex"]) if "name_hex" in row else row["name"].encode()
        assert os.fsencode(info.filename) == name_bytes
        assert shown(info.filename) == row["name"]
        assert (info.file_size, info.compress_size, info.method, info.offset, info.flags) == (
            row["size"], row["packed"], row["method"], row["offset"], row["flags"]), info


def test_the_problems_are_vdks(case):
    with opened(case) as archive:
        found = [(problem.number, problem.kind, shown(problem.detail)) for problem in archive.testvdk()]
    assert found == vdk_problems(case)


@pytest.mark.parametrize("collisions", ["warn", "rename"])
def test_extraction_writes_and_says_what_vdk_does(case, tmp_path, collisions):
    status, lines = vdk_extract_lines(case, tmp_path / "vdk", collisions)
    with opened(case) as archive:
        failures = archive.extractall(tmp_path / "module", keep_going=True, collisions=collisions)
        notes = archive.notes
    assert tree_of(tmp_path / "module") == tree_of(tmp_path / "vdk")
    refused = [f"#{failure.info.number} {failure.info.filename}: {failure.error}; not written" for failure in failures]
    assert [line for line in lines if line.endswith("; not written")] == refused
    assert [line for line in lines if ": the same file as " in line or ": differs from " in line] == notes
    assert (status == 0) == (not failures and not any("damaged" in line or ": truncated:" in line for line in lines))


def test_collisions_error_writes_nothing_as_vdk_does(tmp_path):
    case = CASES["one-path"](tmp_path)
    status, lines = vdk_extract_lines(case, tmp_path / "vdk", "error")
    assert status == 1 and not (tmp_path / "vdk").exists()
    with opened(case) as archive:
        with pytest.raises(quarrow.PathsCollide, match="nothing written: paths collide") as raised:
            archive.extractall(tmp_path / "module", collisions="error")
        assert isinstance(raised.value, FileExistsError)
    assert not (tmp_path / "module").exists()
    assert "#1 maps/same.txt: the same file as entry #0" in lines


def test_a_failure_that_names_bytes_that_are_no_utf8_keeps_its_kind(tmp_path):
    case = CASES["not-utf8"](tmp_path)
    with opened(case) as archive:
        failures = archive.extractall(tmp_path / "out", keep_going=True)
        assert [(failure.info.number, type(failure.error)) for failure in failures] == [(2, quarrow.UnsafePath)]
        assert os.fsencode(str(failures[0].error)).endswith(b"..\\\xe2\xa8\xe9vil.txt")
        with pytest.raises(quarrow.UnsafePath):
            archive.extract(2, tmp_path / "out")


def test_select_takes_vdks_arguments(tmp_path):
    case = CASES["sound"](tmp_path)
    with opened(case) as archive:
        assert [info.filename for info in archive.select("/*.dat")] == []  # from the top, "*" stays in a folder
        assert len(archive.select("*.dat")) == 6  # a name at any depth, as vdk takes it
        assert [info.filename for info in archive.select("**/*.dat", exclude=["folder1/**"])] == [
            "folder0/file0.dat", "folder0/file2.dat", "folder0/file4.dat"]
        assert [info.number for info in archive.select("#1-2", "EMPTY.TXT")] == [1, 2, 6]
        assert archive.select("nothing*") == [] and archive.unmatched == ["nothing matches nothing*"]
        with pytest.raises(quarrow.InvalidArgument, match="a range runs upwards") as raised:
            archive.select("#5-2")
        assert isinstance(raised.value, ValueError)
        archive.extractall(tmp_path / "out", members=archive.select("folder1/*"))
    assert sorted(tree_of(tmp_path / "out")) == ["folder1/file1.dat", "folder1/file3.dat", "folder1/file5.dat"]


def test_pack_refuses_and_notes_what_vdk_pack_refuses_and_notes(tmp_path):
    folder = tmp_path / "files"
    folder.mkdir()
    (folder / "stray.bin").write_bytes(b"no line names me")
    names = tmp_path / "Retail.txt"
    names.write_bytes(b"missing.txt\r\n")
    with pytest.raises(quarrow.PackError, match="no file to pack in") as raised:
        quarrow.pack(folder, tmp_path / "new.vdk", names=names)
    assert not (tmp_path / "new.vdk").exists()
    assert any("stray.bin is left out" in note for note in raised.value.notes), raised.value.notes
    (folder / "missing.txt").write_bytes(b"here now")
    result = quarrow.pack(folder, tmp_path / "new.vdk", names=names)
    assert any("stray.bin is left out" in note for note in result.notes), result.notes
