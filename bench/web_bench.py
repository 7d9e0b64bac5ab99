"""The web page against vdk on the mixed archive, in headless Chromium: opening to a
filled table, checking everything, everything as a zip; and the worker's memory
while it extracts a large archive into a folder, and while it packs a large folder.
Each time is the best of three.
  python3 bench/web_bench.py WORK_FOLDER  (bench/web_bench.sh makes the archives)"""

import importlib.util
import json
import os
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
work = sys.argv[1]
os.environ.setdefault("QUARROW_SOURCE_DIR", root)
os.environ.setdefault("QUARROW_VDK", os.path.join(root, "build", "default", "src", "vdk"))
os.environ.setdefault("QUARROW_BINARY", os.path.join(root, "build", "default", "src", "quarrow"))
spec = importlib.util.spec_from_file_location("web_test_helpers", os.path.join(root, "tests", "web", "conftest.py"))
web = importlib.util.module_from_spec(spec)
spec.loader.exec_module(web)
vdk = os.environ["QUARROW_VDK"]

OPEN = """
if (window.opened) window.opened.close();
const archive = files.find((file) => !file.name.endsWith(".txt"));
const names = files.find((file) => file.name.endsWith(".txt")) || null;
window.opened = await vdk.open(archive, { names });
"""


def best(run, times=3):
    return min(run() for _ in range(times))


def wall(*command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=work)
    return time.perf_counter() - start


def page_ms(page, script):
    # Each run starts as a user's first: what the last one left (a zip's blob of
    # hundreds of MB, say) is collected first.
    page.driver.execute_cdp_cmd("HeapProfiler.collectGarbage", {})
    return page.call(OPEN + "const t0 = performance.now();" + script + "return performance.now() - t0;") / 1000


archive = os.path.join(work, "mixed.vdk")
names = os.path.join(work, "Retail.txt")
server, origin = web.serve(web.PAGE)
driver = web.start_browser(tempfile.mkdtemp())
try:
    page = web.Page(driver, origin)

    def open_in_page():
        """Seconds from choosing the files to a table of rows, and to the full listing,
        as the page's own clock tells them."""
        page.driver.get(origin + "/index.html")
        page.wait_for(lambda: page.driver.execute_script("return !!window.vdk"))
        page.driver.execute_script("""
window.opening = {};
document.getElementById("files").addEventListener("change", () => { window.opening.t0 = performance.now(); });
new MutationObserver(() => {
  const o = window.opening;
  if (o.t0 !== undefined && o.table === undefined && document.querySelector("#rows .row"))
    o.table = (performance.now() - o.t0) / 1000;
  if (o.t0 !== undefined && o.full === undefined && document.getElementById("status").textContent.includes("archive:"))
    o.full = (performance.now() - o.t0) / 1000;
}).observe(document.body, { childList: true, subtree: true, characterData: true });""")
        page.choose(archive, names)
        page.wait_for_status(lambda text: "archive:" in text, timeout=600)
        page.wait_for(lambda: page.driver.execute_script("return window.opening.full !== undefined"))
        return page.driver.execute_script("return [window.opening.table, window.opening.full];")

    opens = [open_in_page() for _ in range(3)]
    table_at = min(table for table, _ in opens)
    figures = {
        "open": (min(full for _, full in opens), best(lambda: wall(vdk, "list", "mixed.vdk")), "vdk list"),
        "check": (best(lambda: page_ms(page, "await window.opened.test();")),
                  best(lambda: wall(vdk, "test", "--threads", "1", "mixed.vdk")), "vdk test --threads 1"),
        "zip": (best(lambda: page_ms(page, "await window.opened.zip(null);")),
                best(lambda: wall("bash", "-c", f"rm -rf out && '{vdk}' extract --threads 1 -o out mixed.vdk")),
                "vdk extract --threads 1"),
    }
    # What this browser takes to read the archive once, in slices of 8 MiB: the
    # floor for a check and a zip, which read every byte.
    read_once = best(lambda: page.call(
        "const file = files.find((f) => !f.name.endsWith('.txt')); const t0 = performance.now();"
        "for (let at = 0; at < file.size; at += 8 << 20) await file.slice(at, at + (8 << 20)).arrayBuffer();"
        "return (performance.now() - t0) / 1000;"))
    # Check and zip read every byte: their floor is the browser's own read of the file.
    targets = {"open": lambda page, native: native * 2 + 1, "check": lambda page, native: read_once * 1.3,
               "zip": lambda page, native: read_once * 2}
    print(f"the browser reads the archive once in {read_once:.2f} s")
    print(f"a table of rows (names and offsets) {table_at:.2f} s after choosing the files (target <= 0.3 s: "
          f"{'met' if table_at <= 0.3 else 'NOT met'})")
    print(f"{'job':<6} {'page':>8} {'native':>8}  {'ratio':>6}  target")
    for job, (in_page, native, what) in figures.items():
        bound = targets[job](in_page, native)
        met = "met" if in_page <= bound else "NOT met"
        print(f"{job:<6} {in_page:7.2f}s {native:7.2f}s  {in_page / native:5.2f}x  <= {bound:.2f}s ({what}): {met}"
              f"; {in_page / read_once:.2f}x the browser's read")

    # The zip is decoded by a worker a core (two at least, six at most): as the page
    # is told of 1, 2, 4 and every core.
    cores = os.cpu_count()
    by_cores = []
    for told in [1, 2, 4, cores]:
        tell = f"Object.defineProperty(navigator, 'hardwareConcurrency', {{ value: {told}, configurable: true }});"
        by_cores.append(best(lambda: page_ms(page, tell + "await window.opened.zip(null);")))
    print("zip as the page is told of 1, 2, 4 and", cores, "cores:", " ".join(f"{t:.2f}s" for t in by_cores),
          "(" + " ".join(f"{t / read_once:.2f}x" for t in by_cores) + " the browser's read)")

    # A demo head of 173 KB that claims 184 million entries: opening and checking it
    # cost what the file holds, not what it claims.
    import random
    import struct
    rng = random.Random(5)
    body = bytearray(rng.randbytes(173 * 1024))
    body[:4] = struct.pack("<I", 184_000_000)
    claims = os.path.join(work, "claims.vdk")
    with open(claims, "wb") as out:
        out.write(bytes(body))
    page.driver.get(origin + "/index.html")
    page.wait_for(lambda: page.driver.execute_script("return !!window.vdk"))
    page.choose(claims)
    opened = best(lambda: page.call("const t0 = performance.now();" + OPEN + "return (performance.now() - t0) / 1000;"))
    checked = best(lambda: page_ms(page, "await window.opened.test();"))
    print(f"173 KB claiming 184M entries: opens in {opened:.2f} s (target < 1 s), checks in {checked:.2f} s "
          f"(target < 2 s): {'met' if opened < 1 and checked < 2 else 'NOT met'}")

    large = os.path.join(work, "large.vdk")
    if os.path.exists(large):
        page.driver.get(origin + "/index.html")
        page.wait_for(lambda: page.driver.execute_script("return !!window.vdk"))
        page.choose(large, os.path.join(work, "LargeRetail.txt"))
        page.private_folder("bench")
        seconds, memory = page.call(
            OPEN + "const folder = await window.vdkPickFolder(); const t0 = performance.now();"
            "await window.opened.extract(null, { folder });"
            "return [(performance.now() - t0) / 1000, await window.opened.workerMemory()];")
        page.call("const root = await navigator.storage.getDirectory(); await root.removeEntry('bench', { recursive: true });")
        size = os.path.getsize(large)
        count = json.loads(subprocess.run([vdk, "info", "--format", "json", large], check=True, capture_output=True,
                                          cwd=work).stdout)["files"]
        per_file = seconds / count * 1000
        print(f"large archive ({size / 2**30:.2f} GiB, {count} files): extracted into a folder in {seconds:.1f} s, "
              f"{per_file:.2f} ms a file (target <= 3 ms: {'met' if per_file <= 3 else 'NOT met'}); "
              f"worker memory {memory / 2**20:.0f} MiB (target <= 64 MiB: {'met' if memory <= 64 << 20 else 'NOT met'})")

    folder = os.path.join(work, "pack-input")
    if os.path.isdir(folder):
        from selenium.webdriver.common.by import By
        page.driver.get(origin + "/index.html")
        page.wait_for(lambda: page.driver.execute_script("return !!window.vdk"))
        page.driver.find_element(By.CSS_SELECTOR, "#packing summary").click()
        page.driver.find_element(By.ID, "pack-folder").send_keys(folder)
        sizes = [os.path.getsize(os.path.join(at, name)) for at, _, names in os.walk(folder) for name in names]
        count = len(sizes)
        page.wait_for(lambda: page.driver.execute_script("return document.getElementById('pack-folder').files.length")
                      == count, timeout=120)
        seconds, memory, size = page.call(
            "const input = document.getElementById('pack-folder'); const t0 = performance.now();"
            "const result = await vdk.pack(input.files, { level: 'fast' }); const t = (performance.now() - t0) / 1000;"
            "result.release(); return [t, result.workerMemory, result.archive_bytes];")
        unpacked = sum(sizes)
        native = wall(vdk, "pack", "--threads", "1", "-e", "pc-retail", "-i", folder, "-l", "PackRetail.txt",
                      "-o", os.path.join(work, "pack.out"), "--level", "fast")
        os.unlink(os.path.join(work, "pack.out"))
        print(f"a folder of {unpacked / 2**30:.2f} GiB packed into {size / 2**20:.0f} MiB in {seconds:.1f} s "
              f"(vdk pack --threads 1 {native:.1f} s); worker memory {memory / 2**20:.0f} MiB "
              f"(target <= 64 MiB: {'met' if memory <= 64 << 20 else 'NOT met'})")
finally:
    driver.quit()
    server.shutdown()
