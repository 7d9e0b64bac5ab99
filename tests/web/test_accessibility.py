"""axe-core (web/vendor/axe-core, from the npm registry) finds no violation on the
page in any state a player brings it to: empty, with an archive open, with a text,
a hex and an image preview, after a check that found problems, with the packing
form open, and on a phone."""

import os
import random

import pytest
from selenium.webdriver.common.by import By

from conftest import SOURCE, cut_short, mixed_files, packed

AXE = open(os.path.join(SOURCE, "web", "vendor", "axe-core", "axe.min.js"), encoding="utf-8").read()


def violations(page):
    """axe-core's violations on the page as it is: [(rule, impact, [where])]."""
    if not page.driver.execute_script("return !!window.axe"):
        page.driver.execute_script(AXE)
    found = page.driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "axe.run(document).then((result) => done(result.violations.map((v) =>"
        " [v.id, v.impact, v.nodes.map((node) => node.target.join(' '))])), (failure) => done(String(failure)));")
    assert isinstance(found, list), found
    return [tuple(item) for item in found]


def click_row(page, name):
    page.driver.find_element(By.XPATH, f"//div[@id='rows']/div[span[text()='{name}']]").click()
    page.wait_for(lambda: name in page.driver.find_element(By.ID, "preview-title").text
                  and page.driver.find_elements(By.CSS_SELECTOR, "#preview-body > :not(.problems)"))


@pytest.mark.parametrize("size", [(1366, 800), (390, 844)], ids=["desktop", "phone"])
def test_no_violation_in_any_state(page, tmp_path, size):
    page.driver.set_window_size(*size)
    try:
        assert violations(page) == []
        files = mixed_files(seed=2, count=9)
        files["text/readme.txt"] = b"".join(b"line %d of the tale\r\n" % i for i in range(200))
        files["art/picture.png"] = bytes.fromhex(
            "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d49444154789c6360"
            "000002000001e221bc330000000049454e44ae426082")
        archive, names = packed(tmp_path, files)
        damaged = cut_short(archive, tmp_path / "damaged", 200)
        page.choose(damaged, names)
        page.wait_for_status(lambda text: "archive:" in text)
        assert violations(page) == []
        for name in ("text/readme.txt", "folder1/file1.dat", "art/picture.png"):
            click_row(page, name)
            assert violations(page) == [], name
        page.driver.find_element(By.ID, "check").click()
        page.wait_for_status(lambda text: "tested" in text)
        assert not page.driver.find_element(By.ID, "problems").get_attribute("hidden")
        assert violations(page) == []
        page.driver.find_element(By.CSS_SELECTOR, "#packing summary").click()
        assert violations(page) == []
    finally:
        page.driver.set_window_size(1280, 900)
