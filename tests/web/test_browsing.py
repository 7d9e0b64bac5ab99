"""The page as a player meets it, on a desktop and on a phone: where things go when
a row is clicked or a check ends (by the positions the browser reports), the
keyboard, what the page says of a damaged archive, and what it keeps or clears when
other files are chosen."""

import random
import struct

import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from conftest import cut_short, mixed_files, packed, run_vdk, vdk_json

SIZES = {"desktop": (1366, 800), "phone": (390, 844)}


@pytest.fixture(params=sorted(SIZES))
def sized(request, page):
    page.driver.set_window_size(*SIZES[request.param])
    # The viewport is what the page lays out in: the window's chrome differs.
    yield page
    page.driver.set_window_size(1280, 900)


def many_files(count=80):
    rng = random.Random(4)
    return {f"maps/region{i % 4}/tile{i:03}.dat": rng.randbytes(rng.randrange(10, 3000)) for i in range(count)}


def rect(page, selector):
    """Where the element is on the page (not in the window: a click may scroll the page)."""
    return page.driver.execute_script(
        "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
        "return { top: r.top + scrollY, bottom: r.bottom + scrollY, left: r.left + scrollX, right: r.right + scrollX };",
        selector)


def selected_index(page):
    rows = page.driver.find_elements(By.CSS_SELECTOR, "#rows .row.selected")
    return int(rows[0].get_attribute("data-index")) if rows else None


def in_view(page, index):
    """True when row `index` is drawn and lies wholly inside the table's box, below its head."""
    return page.driver.execute_script(
        "const row = document.querySelector(`#rows .row[data-index='${arguments[0]}']`);"
        "if (!row) return false;"
        "const table = document.getElementById('table').getBoundingClientRect();"
        "const head = document.querySelector('#table .row.head').getBoundingClientRect();"
        "const r = row.getBoundingClientRect();"
        "return r.top >= head.bottom - 1 && r.bottom <= table.bottom + 1;", index)


def test_a_click_on_a_row_or_a_check_never_moves_the_table(sized, tmp_path):
    page = sized
    archive, names = packed(tmp_path, many_files())
    page.choose(archive, names)
    page.wait_for_status(lambda text: "archive:" in text)
    before = rect(page, "#table")
    page.driver.find_element(By.CSS_SELECTOR, "#rows .row[data-index='2']").click()
    page.wait_for(lambda: not page.driver.find_element(By.ID, "preview").get_attribute("hidden")
                  and page.driver.find_elements(By.CSS_SELECTOR, "#preview-body pre"))
    assert rect(page, "#table") == before
    assert in_view(page, 2)

    # A check that finds many problems lists them below the table, in a box of its own.
    body = bytearray(random.Random(5).randbytes(16 * 1024))
    body[:4] = struct.pack("<I", 3_000_000)
    hostile = tmp_path / "claims.vdk"
    hostile.write_bytes(bytes(body))
    page.choose(hostile)
    page.wait_for_status(lambda text: "3,000,000 entries" in text)
    before = rect(page, "#table")
    page.driver.find_element(By.ID, "check").click()
    page.wait_for_status(lambda text: "tested" in text)
    assert len(page.driver.find_elements(By.CSS_SELECTOR, "#problem-list li")) > 100
    assert rect(page, "#table") == before
    assert rect(page, "#problems")["top"] >= before["bottom"]


def test_the_keyboard_moves_the_selection_and_keeps_it_in_view(page, tmp_path):
    archive, names = packed(tmp_path, many_files(300))
    page.choose(archive, names)
    page.wait_for_status(lambda text: "archive:" in text)
    table = page.driver.find_element(By.ID, "table")
    table.click()
    table.send_keys(Keys.END)
    page.wait_for(lambda: selected_index(page) == 299)
    assert in_view(page, 299)
    table.send_keys(Keys.HOME)
    page.wait_for(lambda: selected_index(page) == 0)
    assert in_view(page, 0)
    rows_in_view = page.driver.execute_script(
        "return Math.floor((document.getElementById('table').clientHeight - 24) / 24);")
    table.send_keys(Keys.PAGE_DOWN)
    page.wait_for(lambda: selected_index(page) == rows_in_view - 1)
    table.send_keys(Keys.PAGE_DOWN, Keys.ARROW_DOWN)
    page.wait_for(lambda: selected_index(page) == 2 * (rows_in_view - 1) + 1)
    assert in_view(page, selected_index(page))
    table.send_keys(Keys.PAGE_UP)
    page.wait_for(lambda: selected_index(page) == rows_in_view)
    assert in_view(page, rows_in_view)

    # Tab goes from the filter to the folder tree once, and on to the table.
    page.driver.find_element(By.ID, "filter").click()
    active = lambda: page.driver.execute_script(  # noqa: E731
        "const a = document.activeElement; return a.id || a.className + ':' + (a.dataset.path ?? '');")
    page.driver.switch_to.active_element.send_keys(Keys.TAB)
    assert active() == "folder:"
    # Down moves within the tree without leaving it; Tab leaves it for the table.
    page.driver.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
    assert active() == "folder:maps"
    page.driver.switch_to.active_element.send_keys(Keys.TAB)
    assert active() == "table"

    # The drop zone opens the file chooser on a click, Enter and Space.
    page.driver.execute_script(
        "window.chooserOpened = 0; document.getElementById('files').click = () => ++window.chooserOpened;")
    drop = page.driver.find_element(By.ID, "drop")
    drop.click()
    drop.send_keys(Keys.ENTER)
    drop.send_keys(Keys.SPACE)
    assert page.driver.execute_script("return window.chooserOpened") == 3


def test_damage_shows_on_opening_and_in_the_preview(sized, tmp_path):
    page = sized
    files = mixed_files(seed=7, count=8)
    sound, names = packed(tmp_path, files)
    damaged = cut_short(sound, tmp_path / "damaged", 300)
    page.choose(damaged, names)
    page.wait_for_status(lambda text: "archive:" in text)
    summary = page.driver.find_element(By.ID, "summary")
    cut = sum("truncated" in row["flags"] for row in vdk_json("list", "--format", "json", "-n", names, damaged))
    assert cut > 0
    assert f"Damaged or odd: {cut} entries cut short by the archive's end" in summary.text
    assert summary.find_element(By.CSS_SELECTOR, ".damaged").is_displayed()
    # The preview of the damaged entry says what vdk test says of it.
    report = run_vdk("test", "-q", "-n", names, damaged, check=False).stdout.decode().splitlines()[0]
    number = int(report.split()[0].lstrip("#"))
    page.driver.find_element(By.CSS_SELECTOR, f"#rows .row[data-index='{number}']").click()
    page.wait_for(lambda: page.driver.find_elements(By.CSS_SELECTOR, "#preview-body .problems"))
    note = page.driver.find_element(By.CSS_SELECTOR, "#preview-body .problems").text
    kind, detail = report.split(": ", 2)[1:]
    assert note.startswith(f"Damaged: {kind}: {detail}")

    # A list of fewer lines than the table has entries says so, as vdk does.
    short = tmp_path / "short" / "Retail.txt"
    short.parent.mkdir()
    short.write_bytes(b"".join(name.encode() + b"\r\n" for name in list(files)[:5]))
    page.choose(sound, short)
    page.wait_for_status(lambda text: "archive:" in text)
    note = run_vdk("list", "-n", short, sound).stderr.decode().splitlines()[0].removeprefix("vdk: ")
    assert note.replace(str(short), "Retail.txt") in summary.text


def test_what_the_page_keeps_and_clears_when_files_are_chosen(page, tmp_path):
    files = mixed_files(seed=3, count=6)
    archive, names = packed(tmp_path, files)
    (tmp_path / "other").mkdir()
    other, _ = packed(tmp_path / "other", {"other.txt": b"another archive"}, name="other")
    page.choose(archive)
    page.wait_for_status(lambda text: "No name list" in text)
    # The name list chosen after its archive joins it.
    page.choose(names)
    page.wait_for_status(lambda text: "Names from Retail.txt" in text)
    assert page.driver.find_elements(By.XPATH, "//div[@id='rows']/div[span[text()='folder0/file0.dat']]")
    # Opening another archive clears the old preview.
    page.driver.find_element(By.CSS_SELECTOR, "#rows .row[data-index='0']").click()
    page.wait_for(lambda: not page.driver.find_element(By.ID, "preview").get_attribute("hidden"))
    page.choose(other)
    page.wait_for_status(lambda text: "archive:" in text)
    assert page.driver.find_element(By.ID, "preview").get_attribute("hidden")
    # After a check the archive's summary is still there.
    page.driver.find_element(By.ID, "check").click()
    page.wait_for_status(lambda text: "tested" in text)
    assert "1 entries, 1 files" in page.driver.find_element(By.ID, "summary").text


def test_the_page_asks_for_nothing_that_is_not_there(page):
    # The icon the browser asks for is there: no 404 in the log.
    page.driver.get(page.origin + "/index.html")
    page.wait_for(lambda: page.driver.execute_script("return !!window.vdk"))
    assert page.call("return (await fetch('favicon.svg')).status;") == 200
    missing = [entry["message"] for entry in page.driver.get_log("browser") if "404" in entry["message"]]
    assert missing == []


def test_on_a_phone_the_headings_the_sizes_and_the_hex_view_fit(page, tmp_path):
    page.driver.set_window_size(*SIZES["phone"])
    try:
        files = {"sound/gull.raw": bytes(range(256)) * 40, "maps/north/tile.map": b"x" * 1000}
        archive, names = packed(tmp_path, files)
        page.choose(archive, names)
        page.wait_for_status(lambda text: "archive:" in text)
        # The headings in view do not run into each other, and a size is not cut.
        boxes = page.driver.execute_script(
            "return Array.from(document.querySelectorAll('#table .row.head > span'))"
            ".filter((cell) => getComputedStyle(cell).visibility !== 'hidden')"
            ".map((cell) => { const r = cell.querySelector('button').getBoundingClientRect();"
            " return [r.left, r.right, cell.getBoundingClientRect().right]; });")
        assert len(boxes) == 3
        for (_, right, cell_right), (left, _, _) in zip(boxes, boxes[1:]):
            assert right <= cell_right and right < left
        assert page.driver.execute_script(
            "return Array.from(document.querySelectorAll('#rows .row span:nth-child(4)'))"
            ".every((cell) => cell.scrollWidth <= cell.clientWidth);")
        page.driver.find_element(By.XPATH, "//div[@id='rows']/div[span[text()='sound/gull.raw']]").click()
        page.wait_for(lambda: page.driver.find_elements(By.CSS_SELECTOR, "#preview-body pre.hex"))
        # The hex view's text column is in view without scrolling sideways.
        assert page.driver.execute_script(
            "const pre = document.querySelector('#preview-body pre.hex'); return pre.scrollWidth <= pre.clientWidth;")
    finally:
        page.driver.set_window_size(1280, 900)
