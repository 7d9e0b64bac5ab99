"""Packing in the page: the archive it offers is byte for byte what vdk pack writes
from the same files, with vdk pack's notes."""

import hashlib
import os
import random
import subprocess

import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select

from conftest import VDK, mixed_files, write_tree


def vdk_pack(cwd, *arguments):
    """vdk pack run where the folder lies (so that its notes name it as the page's
    do): the archive's bytes and the notes, without the closing summary."""
    notes = subprocess.run([VDK, "pack", *map(str, arguments), "-o", "vdk.out", "--allow-missing"], cwd=cwd, check=True,
                           capture_output=True, stdin=subprocess.DEVNULL).stderr.decode().splitlines()
    data = (cwd / "vdk.out").read_bytes()
    (cwd / "vdk.out").unlink()
    return data, [line.removeprefix("vdk: ") for line in notes[:-1]]


def pack_in_page(page, folder, edition, level, names=None):
    if not page.driver.find_element(By.ID, "packing").get_attribute("open"):
        page.driver.find_element(By.CSS_SELECTOR, "#packing summary").click()
    page.driver.find_element(By.ID, "pack-folder").send_keys(str(folder))
    if names:
        page.driver.find_element(By.ID, "pack-list").send_keys(str(names))
    Select(page.driver.find_element(By.ID, "pack-edition")).select_by_value(edition)
    Select(page.driver.find_element(By.ID, "pack-level")).select_by_value(level)
    page.driver.find_element(By.ID, "pack").click()
    return page.wait_for_status(lambda text: "packed into" in text or "no file" in text or "line" in text)


def notes(page):
    return [item.text for item in page.driver.find_elements(By.CSS_SELECTOR, "#report-list li")]


@pytest.mark.parametrize("edition,level", [("pc-retail", "fast"), ("pc-shareware", "best"), ("demo", "store")])
def test_a_folder_and_its_list_pack_as_vdk_packs_them(page, downloads, tmp_path, edition, level):
    files = mixed_files(seed=13, count=7)
    write_tree(tmp_path / "Game", {**files, "extra/unlisted.txt": b"no line names me"})
    lines = list(files) + ["maps/missing.map"]
    names = tmp_path / "names" / ("Demo.txt" if edition == "demo" else "Retail.txt")
    names.parent.mkdir()
    names.write_bytes(b"".join(line.replace("/", "\\").encode() + b"\r\n" for line in lines))
    status = pack_in_page(page, tmp_path / "Game", edition, level, names)
    expected, expected_notes = vdk_pack(tmp_path, "-e", edition, "-i", "Game", "-l", names, "--level",
                                        "fast" if level == "store" else level, *(["-s"] if level == "store" else []))
    assert page.downloaded(downloads, "Game.vdk") == expected
    assert notes(page) == expected_notes
    assert any("left out" in note for note in expected_notes) and any("absent" in note for note in expected_notes)
    assert status.startswith(f"Game.vdk: {len(lines)} entries, {len(files)} files")


def test_without_a_list_the_page_makes_one_of_every_file(page, downloads, tmp_path):
    files = mixed_files(seed=17, count=5)
    write_tree(tmp_path / "Game", files)
    status = pack_in_page(page, tmp_path / "Game", "pc-retail", "fastest")
    assert "Retail.txt, the name list made for it" in status
    page.driver.find_element(By.CSS_SELECTOR, "#packed a[download='Retail.txt']").click()
    made = page.downloaded(downloads, "Retail.txt")
    assert made == b"".join(name.replace("/", "\\").encode() + b"\r\n" for name in sorted(files))
    (tmp_path / "Retail.txt").write_bytes(made)
    expected, _ = vdk_pack(tmp_path, "-e", "pc-retail", "-i", "Game", "-l", "Retail.txt", "--level", "fastest")
    assert page.downloaded(downloads, "Game.vdk") == expected


def test_a_mac_folder_packs_by_entry_numbers(page, downloads, tmp_path):
    rng = random.Random(5)
    files = {f"{i}.{'snd' if i % 2 else 'img'}": rng.randbytes(rng.randrange(0, 4000)) for i in range(6)}
    files["readme.txt"] = b"not an entry"
    write_tree(tmp_path / "Mac", files)
    pack_in_page(page, tmp_path / "Mac", "mac-shareware", "fast")
    expected, expected_notes = vdk_pack(tmp_path, "-e", "mac-shareware", "-i", "Mac")
    assert page.downloaded(downloads, "Mac.vdk") == expected
    assert notes(page) == expected_notes and expected_notes


def test_a_folder_with_nothing_to_pack_gets_vdks_message(page, tmp_path):
    write_tree(tmp_path / "Empty", {"notes.txt": b"x"})
    names = tmp_path / "Retail.txt"
    names.write_bytes(b"a.map\r\n")
    status = pack_in_page(page, tmp_path / "Empty", "pc-retail", "fast", names)
    result = subprocess.run([VDK, "pack", "-e", "pc-retail", "-i", "Empty", "-l", names, "-o", "x.vdk"],
                            cwd=tmp_path, capture_output=True, stdin=subprocess.DEVNULL)
    assert result.returncode != 0
    assert status == result.stderr.decode().splitlines()[-1].removeprefix("vdk: ")
    assert not os.path.exists(tmp_path / "x.vdk")


PACKS_IN_STORAGE = """
const root = await navigator.storage.getDirectory();
const packs = await root.getDirectoryHandle("quarrow-packs", { create: true });
const found = {};
for await (const [name, folder] of packs.entries()) {
  found[name] = {};
  for await (const [file, handle] of folder.entries()) found[name][file] = (await handle.getFile()).size;
}
return found;
"""


def test_an_archive_is_written_out_as_it_is_made(page, downloads, tmp_path):
    """The archive goes into the browser's own storage as it is made, with the
    encodings that outgrow memory, and is handed over from there: the worker holds
    neither. The storage of an archive no longer offered goes at the next pack."""
    rng = random.Random(29)
    sixteen = bytes(i & 15 for i in range(256))
    files = {f"data/{i}.bin": rng.randbytes(6 << 20) for i in range(6)}  # stored: they do not shrink
    files["data/half.bin"] = rng.randbytes(10 << 20).translate(sixteen)  # an encoding of about 5 MiB
    files["readme.txt"] = b"packed in the page\n" * 1000
    write_tree(tmp_path / "Game", files)
    status = pack_in_page(page, tmp_path / "Game", "pc-retail", "fast")
    assert "packed into" in status
    (tmp_path / "Retail.txt").write_bytes(b"".join(name.replace("/", "\\").encode() + b"\r\n" for name in sorted(files)))
    expected, _ = vdk_pack(tmp_path, "-e", "pc-retail", "-i", "Game", "-l", "Retail.txt", "--level", "fast")
    assert page.downloaded(downloads, "Game.vdk") == expected
    first = page.call(PACKS_IN_STORAGE)
    assert [sorted(kept.values()) for kept in first.values()] == [[0, 0, 0, len(expected)]]

    held = page.call("const result = await vdk.pack(document.getElementById('pack-folder').files, "
                     "{ level: 'fast' }); result.release(); return [result.workerMemory, result.archive_bytes];")
    assert held[1] == len(expected) and held[0] <= 24 << 20 < len(expected)
    pack_in_page(page, tmp_path / "Game", "pc-retail", "store")
    second = page.call(PACKS_IN_STORAGE)
    assert len(second) == 1 and not set(second) & set(first)

    # Where the page can keep no such storage, the archive is made in memory, alike.
    digest, memory = page.call(
        "Object.defineProperty(navigator, 'locks', { value: undefined });"
        "const result = await vdk.pack(document.getElementById('pack-folder').files, { level: 'fast' });"
        "const digest = await crypto.subtle.digest('SHA-256', await result.blob.arrayBuffer());"
        "return [Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join(''), result.workerMemory];")
    assert digest == hashlib.sha256(expected).hexdigest() and memory > 2 * len(expected)
