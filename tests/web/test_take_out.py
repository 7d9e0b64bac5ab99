"""Taking entries out in the page: one zip download, or into a folder of the user's
(an origin-private one here), with what vdk extract writes and says."""

import hashlib
import io
import random
import zipfile

import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select

from conftest import mixed_files, packed, quarrow_extracts, run_vdk, tree_of


@pytest.fixture
def awkward(tmp_path):
    """An archive whose name list sends one entry out of the folder, gives one the
    path of another in other case, and one the same path as another."""
    files = mixed_files(seed=11, count=9)
    archive, names = packed(tmp_path, files)
    lines = list(files)
    lines[2] = "../outside.dat"
    lines[4] = lines[0].upper()
    lines[6] = lines[1]
    names.write_bytes(b"".join(line.encode() + b"\r\n" for line in lines))
    return archive, names


def vdk_extracts(archive, names, folder, collisions):
    """vdk extract's tree and its lines, without the note of where the names came from."""
    result = run_vdk("extract", "-n", names, f"--collisions={collisions}", archive, "-o", folder, check=False)
    lines = [line.removeprefix("vdk: ") for line in result.stderr.decode().splitlines()]
    return tree_of(folder), [line for line in lines if not line.startswith("names from")]


def report(page):
    return [item.text for item in page.driver.find_elements(By.CSS_SELECTOR, "#report-list li")]


def open_in(page, archive, names):
    page.choose(archive, names)
    page.wait_for_status(lambda text: "archive:" in text)


@pytest.mark.parametrize("collisions", ["warn", "rename"])
def test_the_zip_of_everything_unpacks_to_vdk_extracts_tree(page, downloads, awkward, tmp_path, collisions):
    archive, names = awkward
    tree, lines = vdk_extracts(archive, names, tmp_path / "vdk", collisions)
    open_in(page, archive, names)
    Select(page.driver.find_element(By.ID, "collisions")).select_by_value(collisions)
    page.driver.find_element(By.ID, "zip").click()
    data = page.downloaded(downloads, "game.zip")
    with zipfile.ZipFile(io.BytesIO(data)) as zipped:
        assert zipped.testzip() is None
        names_in_zip = zipped.namelist()
        assert all(not name.startswith(("/", "..")) and "/../" not in name for name in names_in_zip)
        assert {name: zipped.read(name) for name in names_in_zip} == tree
        assert len(names_in_zip) == len(tree)
    assert report(page) == lines
    assert page.status().startswith(f"{len(tree)} of 10 entries written")


def test_a_zip_of_many_batches_is_decoded_by_several_workers_alike(page, downloads, tmp_path):
    files = mixed_files(seed=21, count=700)  # three batches of entries
    archive, names = packed(tmp_path, files)
    tree, _ = vdk_extracts(archive, names, tmp_path / "vdk", "warn")
    open_in(page, archive, names)
    page.driver.execute_script("""
        Object.defineProperty(navigator, 'hardwareConcurrency', { value: 3, configurable: true });
        const Made = window.Worker;
        window.workersMade = 0;
        window.Worker = class extends Made { constructor(...a) { super(...a); window.workersMade += 1; } };""")
    page.driver.find_element(By.ID, "zip").click()
    with zipfile.ZipFile(io.BytesIO(page.downloaded(downloads, "game.zip"))) as zipped:
        assert zipped.testzip() is None
        assert {name: zipped.read(name) for name in zipped.namelist()} == tree
    assert page.driver.execute_script("return window.workersMade") == 2


@pytest.mark.parametrize("collisions", ["warn", "rename"])
def test_extracting_into_a_folder_gives_vdk_extracts_tree(page, awkward, tmp_path, collisions):
    archive, names = awkward
    tree, lines = vdk_extracts(archive, names, tmp_path / "vdk", collisions)
    open_in(page, archive, names)
    page.private_folder("out")
    Select(page.driver.find_element(By.ID, "collisions")).select_by_value(collisions)
    page.driver.find_element(By.ID, "extract").click()
    page.wait_for_status(lambda text: "written into out" in text)
    assert page.private_tree("out") == tree
    assert report(page) == lines


def test_the_listed_entries_are_what_is_taken(page, downloads, tmp_path):
    files = mixed_files(seed=5, count=8)
    archive, names = packed(tmp_path, files)
    open_in(page, archive, names)
    page.driver.find_element(By.ID, "filter").send_keys("folder1/*")
    page.wait_for(lambda: "of 9 entries" in page.driver.find_element(By.ID, "matched").text)
    page.driver.find_element(By.ID, "zip").click()
    with zipfile.ZipFile(io.BytesIO(page.downloaded(downloads, "game.zip"))) as zipped:
        assert {name: zipped.read(name) for name in zipped.namelist()} == {
            name: data for name, data in files.items() if name.startswith("folder1/")}


def test_stop_leaves_no_file_half_written(page, tmp_path):
    # Large entries of noise, so that the job is still running when Stop is pressed.
    rng = random.Random(2)
    files = {f"big{i}.bin": rng.randbytes(16 << 20) for i in range(8)}
    digests = {name: hashlib.sha256(data).hexdigest() for name, data in files.items()}
    archive, names = packed(tmp_path, files)
    open_in(page, archive, names)
    page.private_folder("stopped")
    # Stopped as soon as bytes flow, by the page itself: the worker reads two entries
    # ahead of the page, so a stop from the test's side, a round trip later, may find
    # every entry's bytes already there on a fast machine.
    page.driver.execute_script("""
        const progress = document.getElementById('progress');
        new MutationObserver((_, observer) => {
            if (progress.hidden || !(progress.value > 0)) return;
            observer.disconnect();
            document.getElementById('stop').click();
        }).observe(progress, {attributes: true});""")
    page.driver.find_element(By.ID, "extract").click()
    page.wait_for_status(lambda text: text == "Stopped.")
    left = page.private_tree("stopped", digests=True)
    assert len(left) < len(files)
    assert all(digests[name] == digest for name, digest in left.items()), sorted(left)
    # The archive is still there to use: the next job opens it again.
    page.private_folder("again")
    page.driver.find_element(By.ID, "extract").click()
    page.wait_for_status(lambda text: "written into again" in text, timeout=120)
    assert page.private_tree("again", digests=True) == digests


def test_names_that_are_no_utf8_meet_as_the_browser_writes_them(page, tmp_path):
    # Two names that differ only in a stray byte are one name in the browser's
    # Unicode file names: the later is numbered, not written over the earlier.
    archive, names = packed(tmp_path, {"one.dat": b"first", "two.dat": b"second"})
    names.write_bytes(b"maps/a\xff.dat\r\nmaps/a\xfe.dat\r\n")
    open_in(page, archive, names)
    page.private_folder("stray")
    Select(page.driver.find_element(By.ID, "collisions")).select_by_value("rename")
    page.driver.find_element(By.ID, "extract").click()
    page.wait_for_status(lambda text: "written into stray" in text)
    assert page.private_tree("stray") == {"maps/a\ufffd.dat": b"first", "maps/a\ufffd (2).dat": b"second"}
    assert report(page) == ["#1 maps/a\ufffd.dat: the same file as entry #0: written as maps/a\ufffd (2).dat"]


def test_a_downloaded_entry_is_quarrows_file(page, downloads, tmp_path):
    files = mixed_files(seed=21, count=6)
    archive, names = packed(tmp_path, files)
    open_in(page, archive, names)
    expected = quarrow_extracts(archive, names, tmp_path / "quarrow")
    for index in (0, 1, 2):
        page.driver.find_elements(By.CSS_SELECTOR, "#rows .row")[index].click()
        name = page.driver.find_elements(By.CSS_SELECTOR, "#rows .row")[index].find_elements(By.CSS_SELECTOR, "span")[5].text
        page.wait_for(lambda: page.driver.find_element(By.ID, "download").is_enabled())
        page.driver.find_element(By.ID, "download").click()
        assert page.downloaded(downloads, name.split("/")[-1]) == expected[name]
