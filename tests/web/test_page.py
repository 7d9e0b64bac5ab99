"""The web page in headless Chromium: what it shows and gives equals what vdk and
quarrow give for the same archives."""

import base64
import json
import os
import random
import shutil
import struct
import zipfile
import zlib

import pytest
from selenium.webdriver.common.by import By

from conftest import PAGE, PageFailure, cut_short, mixed_files, packed, quarrow_extracts, run_vdk, vdk_json

OPEN = """
const archive = files.find((file) => !file.name.endsWith(".txt"));
const names = files.find((file) => file.name.endsWith(".txt")) || null;
window.opened = await vdk.open(archive, { names });
"""


@pytest.fixture
def archives(tmp_path):
    """A sound PC archive, a copy cut short, and a Mac shareware archive."""
    sound, names = packed(tmp_path, mixed_files(seed=7, count=8))
    damaged = cut_short(sound, tmp_path / "damaged", 300)
    shutil.copyfile(names, damaged.parent / "Retail.txt")
    rng = random.Random(3)
    mac, _ = packed(tmp_path, {f"{i}.xxx": rng.randbytes(rng.randrange(0, 3000)) for i in range(5)},
                    edition="mac-shareware", name="mac")
    return {"sound": (sound, names), "damaged": (damaged, damaged.parent / "Retail.txt"), "mac": (mac, None)}


@pytest.mark.parametrize("kind", ["sound", "damaged", "mac"])
def test_the_table_is_vdk_lists(page, archives, kind):
    archive, names = archives[kind]
    page.choose(*(path for path in (archive, names) if path))
    status = page.wait_for_status(lambda text: "archive:" in text)
    expected = vdk_json("list", "-l", "--format", "json", *(["-n", names] if names else []), archive)
    assert page.call(OPEN + "return window.opened.entries();") == expected
    info = vdk_json("info", "--format", "json", *(["-n", names] if names else []), archive)
    assert f"{info['entries']:,} entries, {info['files']:,} files" in status
    # The rows drawn are the table's, first to last in view.
    first = page.driver.find_elements(By.CSS_SELECTOR, "#rows .row")[0]
    cells = [cell.text for cell in first.find_elements(By.CSS_SELECTOR, "span")]
    assert cells[0] == f"#{expected[0]['entry']}" and cells[-1] == expected[0]["name"]
    if kind == "sound" and os.environ.get("QUARROW_SCREENSHOT"):
        page.driver.save_screenshot(os.environ["QUARROW_SCREENSHOT"])


@pytest.mark.parametrize("kind", ["sound", "damaged", "mac"])
def test_the_names_and_offsets_come_before_the_heads_are_read(page, archives, kind):
    archive, names = archives[kind]
    page.choose(*(path for path in (archive, names) if path))
    early, rows = page.call(
        "const archive = files.find((file) => !file.name.endsWith('.txt'));"
        "const names = files.find((file) => file.name.endsWith('.txt')) || null;"
        "let early = null;"
        "const opened = await vdk.open(archive, { names, onNames: (rows) => { early = rows; } });"
        "const rows = opened.entries(); opened.close(); return [early, rows];")
    listed = vdk_json("list", "-l", "--format", "json", *(["-n", names] if names else []), archive)
    assert rows == listed
    if kind == "mac":
        assert early is None  # its names come from its entries' first bytes
    else:
        assert early == [{"entry": row["entry"], "name": row["name"], "offset": row["offset"]} for row in listed]


@pytest.mark.parametrize("encoding,names", [
    ("UTF-8", ["café/ñandú.txt", "Ærø/ø.map", "plain.txt"]),
    ("CP1252", ["café/ñandú.txt", "€uro/„quoted“.txt", "plain.txt"]),
    ("MACINTOSH", ["café/ñandú.txt", "Ωmega/π≠3.txt", "€ ﬁ ‰.txt"]),
    ("SHIFT_JIS", ["ゲーム/地図.map", "音/声.snd", "plain.txt"]),
])
def test_names_convert_from_each_character_set_as_vdks_do(page, tmp_path, encoding, names):
    archive, listed = packed(tmp_path, {f"{i}.dat": b"%d" % i for i in range(3)})
    codec = {"CP1252": "cp1252", "MACINTOSH": "mac_roman", "SHIFT_JIS": "shift_jis"}.get(encoding, "utf-8")
    listed.write_bytes(b"".join(name.encode(codec) + b"\r\n" for name in names))
    page.driver.find_element(By.CSS_SELECTOR, f"#encoding option[value='{encoding}']").click()
    page.choose(archive, listed)
    page.wait_for_status(lambda text: "archive:" in text)
    expected = vdk_json("list", "--format", "json", "--name-encoding", encoding, "-n", listed, archive)
    assert [row["name"] for row in expected] == names
    shown = page.call(OPEN.replace("{ names }", "{ names, nameEncoding: args[0] }") + "return window.opened.entries();",
                      encoding)
    assert [row["name"] for row in shown] == names


@pytest.mark.parametrize("pattern", ["folder0/*", "**/*.dat", "#2-4", "FOLDER1/FILE?.DAT", "[!f]*", "*.dat"])
def test_the_filter_takes_what_vdks_select_arguments_take(page, archives, pattern):
    archive, names = archives["sound"]
    page.choose(archive, names)
    page.wait_for_status(lambda text: "archive:" in text)
    expected = [row["entry"] for row in vdk_json("list", "--format", "json", "-q", "-n", names, archive, pattern)]
    filter_box = page.driver.find_element(By.ID, "filter")
    filter_box.send_keys(pattern)
    shown = f"{len(expected)} of "
    page.wait_for(lambda: page.driver.find_element(By.ID, "matched").text.startswith(shown))
    rows = page.driver.find_elements(By.CSS_SELECTOR, "#rows .row")
    assert [int(row.find_element(By.CSS_SELECTOR, "span").text[1:]) for row in rows] == expected


def test_a_word_finds_the_paths_that_hold_it_and_patterns_are_taken_in_the_folder(page, tmp_path):
    files = {"maps/north/harbour.map": b"n", "maps/south/Harbour-old.map": b"s", "maps/north/hill.map": b"h",
             "north/readme.txt": b"r", "art/harbour.png": b"p", "art/deep/tree.png": b"t"}
    archive, names = packed(tmp_path, files)
    page.choose(archive, names)
    page.wait_for_status(lambda text: "archive:" in text)
    filter_box = page.driver.find_element(By.ID, "filter")

    def finds(text, expected, folder=""):
        page.driver.find_element(By.CSS_SELECTOR, f"button.folder[data-path='{folder}']").click()
        filter_box.clear()
        filter_box.send_keys(text)
        page.wait_for(lambda: page.driver.find_element(By.ID, "matched").text == f"{len(expected)} of {len(files)} entries"
                      and sorted(row[5] for row in drawn(page)) == expected)

    # A word: every path that holds it, in any case.
    finds("harbour", ["art/harbour.png", "maps/north/harbour.map", "maps/south/Harbour-old.map"])
    # A name pattern at any depth, as vdk takes it.
    finds("*.png", ["art/deep/tree.png", "art/harbour.png"])
    # A pattern with a folder in it is taken inside the chosen folder.
    finds("north/*", ["north/readme.txt"])
    finds("north/*.map", ["maps/north/harbour.map", "maps/north/hill.map"], "maps")
    # The placeholder's examples are not cut off.
    assert page.driver.execute_script("const box = document.getElementById('filter');"
                                      "const probe = document.createElement('span');"
                                      "probe.style.font = getComputedStyle(box).font; probe.textContent = box.placeholder;"
                                      "document.body.append(probe); const wide = probe.offsetWidth; probe.remove();"
                                      "return wide <= box.clientWidth;")


def png(width, height):
    """A small image, made here: rows of opaque red pixels."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + b"\xff\x00\x00" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def drawn(page):
    """The table's drawn rows, top to bottom, as lists of their cells' texts."""
    return page.driver.execute_script(
        "return Array.from(document.querySelectorAll('#rows .row'))"
        ".sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top))"
        ".map((row) => Array.from(row.children, (cell) => cell.textContent));")


def test_columns_sort_and_the_folder_tree_narrows_the_table(page, tmp_path):
    files = mixed_files(seed=9, count=9)
    files["folder0/deep/inner.txt"] = b"inner"
    archive, names = packed(tmp_path, files)
    page.choose(archive, names)
    page.wait_for_status(lambda text: "archive:" in text)
    by_size = sorted(files, key=lambda name: (len(files[name]), list(files).index(name)))
    page.driver.find_element(By.CSS_SELECTOR, "[data-sort=size] button").click()
    assert [row[5] for row in drawn(page)] == by_size
    page.driver.find_element(By.CSS_SELECTOR, "[data-sort=size] button").click()
    sizes = page.driver.execute_script(
        "return Array.from(document.querySelectorAll('#rows .row'))"
        ".sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top))"
        ".map((row) => Number(row.children[3].dataset.bytes));")
    assert sizes == sorted((len(data) for data in files.values()), reverse=True)
    # For people, a size in units; the exact bytes in the tooltip.
    cell = page.driver.find_elements(By.CSS_SELECTOR, "#rows .row span:nth-child(4)")[0]
    assert cell.get_attribute("title") == f"{int(cell.get_attribute('data-bytes'))} bytes"
    assert cell.text.endswith(("bytes", "byte", "KiB", "MiB"))
    assert page.driver.find_element(By.CSS_SELECTOR, "[data-sort=size]").get_attribute("aria-sort") == "descending"
    page.driver.find_element(By.CSS_SELECTOR, "[data-sort=path] button").click()
    assert [row[5] for row in drawn(page)] == sorted(files)

    folder0 = page.driver.find_element(By.CSS_SELECTOR, "button.folder[data-path='folder0']")
    below = sorted(name for name in files if name.startswith("folder0/"))
    assert folder0.text == f"folder0/ ({len(below)})"
    folder0.click()
    assert [row[5] for row in drawn(page)] == below
    assert page.driver.find_element(By.ID, "matched").text == f"{len(below)} of {len(files)} entries"
    # A folder's folders are drawn when it is opened.
    assert not page.driver.find_elements(By.CSS_SELECTOR, "button.folder[data-path='folder0/deep']")
    folder0.find_element(By.XPATH, "preceding-sibling::button").click()
    page.driver.find_element(By.CSS_SELECTOR, "button.folder[data-path='folder0/deep']").click()
    assert [row[5] for row in drawn(page)] == ["folder0/deep/inner.txt"]
    # The filter and the folder both narrow the table.
    page.driver.find_element(By.CSS_SELECTOR, "button.folder[data-path='folder0']").click()
    page.driver.find_element(By.ID, "filter").send_keys("**/file*")
    page.wait_for(lambda: [row[5] for row in drawn(page)] == [name for name in below if "/file" in name])
    page.driver.find_element(By.CSS_SELECTOR, "button.folder[data-path='']").click()
    page.wait_for(lambda: len(drawn(page)) == len([name for name in files if "/file" in name]))


def test_the_preview_shows_text_hex_or_the_browsers_own_image(page, tmp_path):
    rng = random.Random(5)
    text = b"".join(b"Line %d of the harbour's tale.\r\n" % i for i in range(5000))
    noise = rng.randbytes(10000)
    files = {"readme.txt": text, "data/noise.bin": noise, "art/picture.dat": png(3, 2)}
    archive, names = packed(tmp_path, files)
    page.choose(archive, names)
    page.wait_for_status(lambda text: "archive:" in text)
    rows = {row.text.split()[-1]: row for row in page.driver.find_elements(By.CSS_SELECTOR, "#rows .row")}

    def shown_after_clicking(name, selector):
        page.driver.find_element(By.XPATH, f"//div[@id='rows']/div[span[text()='{name}']]").click()
        page.wait_for(lambda: page.driver.find_elements(By.CSS_SELECTOR, "#preview-body " + selector)
                      and name in page.driver.find_element(By.ID, "preview-title").text)
        return page.driver.find_element(By.CSS_SELECTOR, "#preview-body " + selector)

    # Text: the first 64 KiB of it, no more.
    shown = shown_after_clicking("readme.txt", "pre.text")
    assert shown.get_property("textContent") == text[:65536].decode()
    assert "(the first 64 KiB)" in page.driver.find_element(By.ID, "preview-title").text
    # Anything else in hex, 16 bytes a line, its first 4 KiB.
    shown = shown_after_clicking("data/noise.bin", "pre.hex")
    lines = shown.get_property("textContent").split("\n")
    assert len(lines) == 256
    assert lines[1].startswith("00000010  " + " ".join(f"{b:02x}" for b in noise[16:32]))
    # An image by its first bytes, whatever its name, in the browser's own element.
    image = shown_after_clicking("art/picture.dat", "img")
    page.wait_for(lambda: page.driver.execute_script("return arguments[0].complete && arguments[0].naturalWidth", image))
    assert page.driver.execute_script("return [arguments[0].naturalWidth, arguments[0].naturalHeight]", image) == [3, 2]
    assert len(rows) == 3


def test_every_entry_read_is_quarrows_file(page, archives, tmp_path):
    archive, names = archives["sound"]
    page.choose(archive, names)
    listed = page.call(OPEN + "return window.opened.entries();")
    read = page.call(
        OPEN
        + """
const out = {};
for (const row of window.opened.entries()) {
  const bytes = await window.opened.read(row.entry);
  let text = "";
  for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
  out[row.name] = btoa(text);
}
return out;
"""
    )
    expected = quarrow_extracts(archive, names, tmp_path / "quarrow")
    assert {name: base64.b64decode(data) for name, data in read.items()} == expected
    assert len(listed) == len(expected)


def test_checking_shows_vdk_tests_problems(page, archives):
    archive, names = archives["damaged"]
    page.choose(archive, names)
    page.wait_for_status(lambda text: "archive:" in text)
    page.driver.find_element(By.ID, "check").click()
    status = page.wait_for_status(lambda text: "tested" in text)
    report = run_vdk("test", "-q", "-n", names, archive, check=False)
    assert report.returncode == 1
    lines = report.stdout.decode().splitlines()
    shown = [item.text for item in page.driver.find_elements(By.CSS_SELECTOR, "#problem-list li")]
    assert shown == lines[:-1]
    assert status.startswith(lines[-1])


def test_absent_entries_are_shown_as_vdk_list_all_lists_them(page, tmp_path):
    files = {"a.txt": b"first", "c.txt": b"third"}
    archive, names = packed(tmp_path, files)
    # Entry 1 left absent: its list line names no file.
    names.write_bytes(b"a.txt\r\nb.txt\r\nc.txt\r\n")
    packing = run_vdk("pack", "-q", "-e", "pc-retail", "-i", tmp_path / "game-files", "-l", names, "-o", archive,
                      check=False)
    assert packing.returncode == 1  # an entry left absent is worth a warning
    page.choose(archive, names)
    page.wait_for_status(lambda text: "archive:" in text)
    listed = vdk_json("list", "--all", "--format", "json", "-n", names, archive)
    assert [row["method"] for row in listed] == ["stored", "absent", "stored"]
    absent = page.call(OPEN + "return await window.opened.absentEntries();")
    assert absent == {"rows": [row for row in listed if row["method"] == "absent"], "total": 1}
    box = page.driver.find_element(By.ID, "show-absent")
    box.click()
    page.wait_for(lambda: [row[5] for row in drawn(page)] == ["a.txt", "b.txt", "c.txt"])
    assert drawn(page)[1][1:4] == ["absent", "-", "-"]
    box.click()
    page.wait_for(lambda: [row[5] for row in drawn(page)] == ["a.txt", "c.txt"])


def test_bad_input_gets_what_vdk_gives(page, tmp_path):
    no_archive = tmp_path / "text.vdk"
    no_archive.write_bytes(b"hello world, this is no archive at all\n")
    page.choose(no_archive)
    message = run_vdk("list", no_archive, check=False).stderr.decode().splitlines()[-1]
    assert page.wait_for_status(lambda text: "known edition" in text) in message
    # A head that claims 400 million entries opens at once, as in vdk.
    hostile = tmp_path / "hostile.vdk"
    hostile.write_bytes(struct.pack("<I", 400_000_000) + bytes(5))
    page.choose(hostile)
    page.wait_for_status(lambda text: "400,000,000 entries" in text)
    with pytest.raises(PageFailure, match="entry 5 holds no data"):
        page.call(OPEN + "await window.opened.read(5);")
    # ... and takes no more memory than the archive justifies.
    assert page.call(OPEN + "return await window.opened.workerMemory();") <= 32 << 20
    # A Mac retail archive is recognised, and its layout is not known.
    mac_retail = tmp_path / "retail.vdk"
    mac_retail.write_bytes(struct.pack(">II", 24, 3) + bytes(40))
    page.choose(mac_retail)
    message = run_vdk("list", mac_retail, check=False).stderr.decode().splitlines()[-1].removeprefix("vdk: ")
    assert page.wait_for_status(lambda text: "Mac retail" in text) == message.replace(str(mac_retail), "retail.vdk")


def test_a_head_that_claims_millions_of_entries_lists_and_checks_as_vdk_does(page, tmp_path):
    # Random bytes under a demo head that claims 184 million entries: most of the
    # present ones start far past the file's end, where there is nothing to read.
    rng = random.Random(5)
    body = bytearray(rng.randbytes(64 * 1024))
    body[:4] = struct.pack("<I", 184_000_000)
    hostile = tmp_path / "claims.vdk"
    hostile.write_bytes(bytes(body))
    page.choose(hostile)
    page.wait_for_status(lambda text: "184,000,000 entries" in text)
    seen = page.call(OPEN + "return { rows: window.opened.entries(), problems: await window.opened.test() };")
    assert seen["rows"] == vdk_json("list", "-l", "--format", "json", hostile)
    report = json.loads(run_vdk("test", "--format", "json", hostile, check=False).stdout)
    assert [(p["entry"], p["kind"], p["detail"]) for p in seen["problems"]] == [
        (entry["entry"], problem["kind"], problem["detail"]) for entry in report["entries"]
        for problem in entry["problems"]]


def test_no_request_leaves_the_origin(page, archives):
    archive, names = archives["sound"]
    page.requests()
    page.driver.get(page.origin + "/index.html")
    page.choose(archive, names)
    page.wait_for_status(lambda text: "archive:" in text)
    page.driver.find_element(By.ID, "check").click()
    page.wait_for_status(lambda text: "tested" in text)
    urls = page.requests()
    assert urls, "the performance log shows the page's own requests"
    assert all(url.startswith((page.origin + "/", "blob:", "data:")) for url in urls), urls


def test_a_hundred_thousand_entries_draw_only_the_rows_in_view(page, tmp_path):
    count = 100_000
    files = {f"part{i // 1000:02d}/{i}.dat": b"%d" % i for i in range(count)}
    archive, names = packed(tmp_path, files)
    page.choose(archive, names)
    page.wait_for_status(lambda text: f"{count:,} entries" in text, timeout=120)
    rows_in_dom = "return document.querySelectorAll('#rows .row').length"
    assert 0 < page.driver.execute_script(rows_in_dom) < 100
    page.driver.execute_script("const t = document.getElementById('table'); t.scrollTop = t.scrollHeight;")
    page.wait_for(lambda: drawn(page) and drawn(page)[-1][0] == f"#{count - 1}")
    assert page.driver.execute_script(rows_in_dom) < 100
    page.driver.find_element(By.CSS_SELECTOR, "[data-sort=path] button").click()
    assert drawn(page)[0][5] == "part00/0.dat"
    assert len(page.driver.find_elements(By.CSS_SELECTOR, "#folders button.folder")) == 1 + count // 1000
    page.driver.find_element(By.CSS_SELECTOR, "button.folder[data-path='part42']").click()
    assert page.driver.find_element(By.ID, "matched").text == f"1000 of {count} entries"


def test_the_package_holds_the_site_with_its_readme_and_licence():
    package = os.environ.get("QUARROW_WEB_PACKAGE")
    if not package:
        pytest.skip("QUARROW_WEB_PACKAGE names no package")
    with zipfile.ZipFile(package) as zipped:
        held = {name.removeprefix("quarrow-web/"): zipped.read(name) for name in zipped.namelist()
                if not name.endswith("/")}
    site = {name: open(os.path.join(PAGE, name), "rb").read() for name in os.listdir(PAGE)}
    assert {name: data for name, data in held.items() if name in site} == site
    assert set(held) - set(site) == {"README.md", "LICENSE.txt"}


def test_an_archive_past_2_gib_opens_without_being_read_whole(page, archives, tmp_path):
    archive, names = archives["sound"]
    large = tmp_path / "large" / "game.vdk"
    large.parent.mkdir()
    shutil.copyfile(archive, large)
    with open(large, "r+b") as data:
        data.truncate(os.path.getsize(archive) + (2 << 30) + 12345)  # a sparse tail of zeros
    page.choose(large, names)
    page.wait_for_status(lambda text: "archive:" in text)
    expected = vdk_json("list", "-l", "--format", "json", "-n", names, large)
    assert page.call(OPEN + "return window.opened.entries();") == expected
    last = expected[-1]
    start = run_vdk("cat", "-n", names, large, f"#{last['entry']}", check=False).stdout[:4096]
    shown = page.call(OPEN + "return Array.from(await window.opened.read(args[0], { length: 4096 }));", last["entry"])
    assert bytes(shown) == start
    assert page.call(OPEN + "return await window.opened.workerMemory();") <= 32 << 20


def test_entries_past_2_and_3_gib_read_as_vdk_reads_them(page, tmp_path):
    # Three entries of a packed archive moved apart in a sparse file of nearly 4
    # GiB: a stored one at its start, a stored one past 2 GiB, a compressed one
    # past 3 GiB (the last, so that its room ends where its stream does).
    rng = random.Random(11)
    files = {"start.bin": rng.randbytes(5000), "middle.bin": rng.randbytes(7000),
             "far/end.txt": b"".join(b"line %d of the far entry\r\n" % i for i in range(3000))}
    small, names = packed(tmp_path, files)
    data = small.read_bytes()
    count = struct.unpack_from("<I", data, 4)[0]
    offsets = list(struct.unpack_from(f"<{count}I", data, 8)) + [len(data)]
    pieces = [data[offsets[i]:offsets[i + 1]] for i in range(count)]
    assert struct.unpack_from("<I", pieces[2])[0] & 0x20000000, "the last entry is compressed"
    moved = [8 + 4 * count, (2 << 30) + 4096, (3 << 30) + 8192]
    large = tmp_path / "large" / "game.vdk"
    large.parent.mkdir()
    with open(large, "wb") as out:
        out.write(struct.pack("<II", 24, count) + struct.pack(f"<{count}I", *moved))
        for at, piece in zip(moved, pieces):
            out.seek(at)
            out.write(piece)
    assert os.path.getsize(large) > (3 << 30)
    shutil.copyfile(names, large.parent / "Retail.txt")
    names = large.parent / "Retail.txt"
    page.choose(large, names)
    page.wait_for_status(lambda text: "archive:" in text)
    expected = vdk_json("list", "-l", "--format", "json", "-n", names, large)
    assert page.call(OPEN + "return window.opened.entries();") == expected
    for entry in expected:
        got = page.call(OPEN + "return Array.from(await window.opened.read(args[0]));", entry["entry"])
        assert bytes(got) == run_vdk("cat", "-n", names, large, f"#{entry['entry']}").stdout, entry["name"]
        assert bytes(got) == files[entry["name"]]
