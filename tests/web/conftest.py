"""What the web page's tests share: the page served on 127.0.0.1 by a server the
tests start and stop, headless Chromium driven by chromedriver, and archives that
vdk packs from files the tests write."""

import base64
import functools
import http.server
import importlib.util
import json
import os
import threading

import pytest
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

SOURCE = os.environ["QUARROW_SOURCE_DIR"]
PAGE = os.environ.get("QUARROW_WEB_DIR", os.path.join(SOURCE, "build", "web"))
VDK = os.environ["QUARROW_VDK"]


# The Python module's tests already have what these tests need of vdk, quarrow and
# files on disk: its helpers serve here too (it reads the same variables).
_spec = importlib.util.spec_from_file_location(
    "module_test_helpers", os.path.join(os.path.dirname(__file__), "..", "python", "conftest.py"))
_helpers = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_helpers)
run_vdk, vdk_json, write_tree, mixed_files, quarrow_extracts, tree_of = (
    _helpers.run_vdk, _helpers.vdk_json, _helpers.write_tree, _helpers.mixed_files, _helpers.quarrow_extracts,
    _helpers.tree_of)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".js": "text/javascript",
                      ".wasm": "application/wasm"}

    def log_message(self, *arguments):
        pass


def serve(directory):
    """A static server of `directory` on 127.0.0.1 on a thread: the server and its origin."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=directory))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}"


def start_browser(downloads):
    """Headless Chromium that saves downloads in `downloads`."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    arguments = ["--headless=new", "--disable-dev-shm-usage", "--window-size=1280,900"]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        arguments.append("--no-sandbox")  # Chromium will not start as root with its sandbox
    for argument in arguments:
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(downloads)})
    driver.set_script_timeout(600)
    return driver


@pytest.fixture(scope="session")
def origin():
    server, address = serve(PAGE)
    yield address
    server.shutdown()
    server.server_close()


@pytest.fixture(scope="session")
def downloads(tmp_path_factory):
    """Where the browser saves what the page offers for download."""
    return tmp_path_factory.mktemp("downloads")


@pytest.fixture(scope="session")
def browser(downloads):
    driver = start_browser(downloads)
    yield driver
    driver.quit()


class Page:
    """The page in the browser, with its file input and the module it exposes."""

    def __init__(self, driver, origin):
        self.driver = driver
        self.origin = origin
        driver.get(origin + "/index.html")
        WebDriverWait(driver, 60).until(lambda d: d.execute_script("return !!window.vdk"))

    def choose(self, *paths):
        files = self.driver.find_element(By.ID, "files")
        # The driver adds to a multiple input's files: it is emptied first.
        self.driver.execute_script("arguments[0].value = '';", files)
        files.send_keys("\n".join(str(path) for path in paths))

    def status(self):
        return self.driver.find_element(By.ID, "status").text

    def wait_for_status(self, test, timeout=60):
        try:
            WebDriverWait(self.driver, timeout).until(lambda d: test(self.status()))
        except TimeoutException:
            raise AssertionError(f"the page says {self.status()!r}") from None
        return self.status()

    def wait_for(self, test, timeout=60):
        try:
            WebDriverWait(self.driver, timeout).until(lambda d: test())
        except TimeoutException:
            raise AssertionError(f"not so in time; the page says {self.status()!r}") from None

    def call(self, script, *arguments):
        """Runs `script` (an async function body given the file input's files as
        `files` and `arguments`) and returns what it resolves to, or raises."""
        wrapped = (
            "const done = arguments[arguments.length - 1];"
            "const files = Array.from(document.getElementById('files').files);"
            "const args = Array.from(arguments).slice(0, -1);"
            f"(async () => {{ {script} }})().then((value) => done({{ value }}),"
            " (failure) => done({ failure: { name: failure.name, kind: failure.kind, message: failure.message } }));"
        )
        answer = self.driver.execute_async_script(wrapped, *arguments)
        if "failure" in answer:
            raise PageFailure(answer["failure"])
        return answer["value"]

    def downloaded(self, folder, name, timeout=60):
        """The bytes of the download `name` once the browser has finished saving it."""
        path = folder / name
        self.wait_for(lambda: path.exists() and not (folder / (name + ".crdownload")).exists(), timeout)
        data = path.read_bytes()
        path.unlink()
        return data

    def private_folder(self, name):
        """Hands the page a fresh folder of the origin-private file system in place of
        the folder picker (a test cannot answer the picker)."""
        self.call(
            "const root = await navigator.storage.getDirectory();"
            "await root.removeEntry(args[0], { recursive: true }).catch(() => {});"
            "const folder = await root.getDirectoryHandle(args[0], { create: true });"
            "window.vdkPickFolder = async () => folder;",
            name)

    def private_tree(self, name, digests=False):
        """Every file below the origin-private folder `name`: {path: bytes}, or with
        `digests` {path: SHA-256 in hex}, which large files cross faster."""
        tree = self.call(
            """
const out = {};
async function walk(folder, prefix) {
  for await (const [name, handle] of folder.entries()) {
    if (handle.kind === "directory") await walk(handle, prefix + name + "/");
    else {
      const bytes = new Uint8Array(await (await handle.getFile()).arrayBuffer());
      if (args[1]) {
        const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
        out[prefix + name] = Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
        continue;
      }
      let text = "";
      for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
      out[prefix + name] = btoa(text);
    }
  }
}
await walk(await (await navigator.storage.getDirectory()).getDirectoryHandle(args[0]), "");
return out;
""",
            name, digests)
        return tree if digests else {path: base64.b64decode(data) for path, data in tree.items()}

    def requests(self):
        """Every URL the page asked for since the last call."""
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        return urls


class PageFailure(Exception):
    def __init__(self, failure):
        super().__init__(failure.get("message"))
        self.failure = failure


@pytest.fixture
def page(browser, origin):
    return Page(browser, origin)


def packed(tmp_path, files, edition="pc-retail", name="game"):
    """vdk pack of `files` into tmp_path/<name>.vdk, with its list (demo and PC) beside it."""
    folder = tmp_path / f"{name}-files"
    write_tree(folder, files)
    archive = tmp_path / f"{name}.vdk"
    arguments = ["pack", "-q", "-e", edition, "-i", folder, "-o", archive]
    names = None
    if edition != "mac-shareware":
        names = tmp_path / ("Demo.txt" if edition == "demo" else "Retail.txt")
        names.write_bytes(b"".join(path.encode() + b"\r\n" for path in files))
        arguments += ["-l", names]
    run_vdk(*arguments)
    return archive, names


def cut_short(archive, folder, by):
    """A copy of `archive` as folder/game.vdk without its last `by` bytes: a damaged
    archive whose last entries the end cuts."""
    folder.mkdir(parents=True, exist_ok=True)
    damaged = folder / "game.vdk"
    damaged.write_bytes(archive.read_bytes()[:-by])
    return damaged
