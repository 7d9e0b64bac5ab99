"""The page and vdk on the table of tricky archives that the module's tests hold
vdk and the module to (tests/python/tricky_archives.py): the same listing fields
and totals, problems, files written and messages."""

import importlib.util
import os

import pytest

from conftest import tree_of

_spec = importlib.util.spec_from_file_location(
    "tricky_archives", os.path.join(os.path.dirname(__file__), "..", "python", "tricky_archives.py"))
tricky = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(tricky)

# Opens the archive of the file input (its list second), as a player does.
OPEN = "const archive = await vdk.open(files[0], { names: files[1] || null, nameEncoding: args[0] || '' });"


@pytest.fixture(params=sorted(tricky.CASES))
def case(request, tmp_path):
    return tricky.CASES[request.param](tmp_path)


def choose(page, case):
    names = case.names_file()
    page.choose(case.archive, *([names] if names else []))


def test_the_listing_problems_and_plan_are_vdks(page, case, tmp_path):
    choose(page, case)
    seen = page.call(OPEN + "return { info: archive.info(), rows: archive.entries(), problems: await archive.test() };",
                     case.encoding)
    rows = {number: row for number, row in tricky.vdk_listing(case).items() if row["method"] != "absent"}
    assert [row["entry"] for row in seen["rows"]] == sorted(rows)
    for row in seen["rows"]:
        assert row == rows[row["entry"]], row
    assert seen["info"]["packed"] == sum(row["packed"] for row in rows.values())
    assert [(p["entry"], p["kind"], p["detail"]) for p in seen["problems"]] == tricky.vdk_problems(case)


@pytest.mark.parametrize("collisions", ["warn", "rename"])
def test_the_page_extracts_and_says_what_vdk_does(page, case, tmp_path, collisions):
    status, lines = tricky.vdk_extract_lines(case, tmp_path / "vdk", collisions)
    expected = {tricky.shown(path): data for path, data in tree_of(tmp_path / "vdk").items()}
    choose(page, case)
    page.private_folder("agreement")
    said = page.call(OPEN + "const folder = await window.vdkPickFolder();"
                     "const result = await archive.extract(null, { folder, collisions: args[1] });"
                     "return [...result.errors, ...result.notes];", case.encoding, collisions)
    assert page.private_tree("agreement") == expected
    # The browser's paths take U+FFFD where vdk writes the bytes, so paths that meet
    # there may be more (a test of take_out covers them): the lines vdk says are said.
    assert [tricky.shown(line) for line in lines if "; not written" in line] == [
        line for line in said if "; not written" in line]
    assert all(line in said for line in map(tricky.shown, lines) if ": the same file as " in line)
