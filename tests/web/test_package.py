"""vdk.js as an npm package: `npm pack` in web/ makes it, and a scratch site that
installs it as any other site would (no bundler) reads entries in Chromium exactly
as vdk does, also with the WebAssembly moved elsewhere and its URL given."""

import json
import os
import re
import shutil
import subprocess
import tarfile

import pytest

from conftest import SOURCE, mixed_files, packed, run_vdk, serve

SITE = """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>A site that uses quarrow-vdk</title>
<script type="module">
import * as vdk from "./node_modules/quarrow-vdk/dist/vdk.js";
window.vdk = vdk;
</script></head>
<body><input id="files" type="file" multiple><p id="status">ready</p></body></html>
"""


@pytest.fixture(scope="module")
def package(tmp_path_factory):
    if not shutil.which("npm"):
        pytest.skip("no npm on this machine")
    out = tmp_path_factory.mktemp("package")
    made = subprocess.run(["npm", "pack", "--silent", "--pack-destination", str(out)], cwd=os.path.join(SOURCE, "web"),
                          check=True, capture_output=True, text=True).stdout.split()[-1]
    return out / made


def test_the_package_is_an_es_module_with_types_for_every_call(package):
    with tarfile.open(package) as held:
        names = set(held.getnames())
        manifest = json.load(held.extractfile("package/package.json"))
        types = held.extractfile("package/vdk.d.ts").read().decode()
        module = held.extractfile("package/dist/vdk.js").read().decode()
    version = re.search(r"project\(quarrow VERSION ([0-9.]+)", open(os.path.join(SOURCE, "CMakeLists.txt")).read())
    assert manifest["version"] == version.group(1)
    assert manifest["type"] == "module"
    assert manifest["exports"]["."] == {"types": "./vdk.d.ts", "default": "./dist/vdk.js"}
    for part in ("vdk.js", "vdk-worker.js", "vdk_core.js", "vdk_core.wasm", "fflate.js", "fflate-LICENSE.txt", "LICENSE"):
        assert f"package/dist/{part}" in names, part
    assert "package/README.md" in names
    assert not manifest.get("dependencies")
    # Every export of the module, and every method of an archive, has its type.
    exported = set(re.findall(r"^export (?:async )?(?:function|class) (\w+)", module, re.M))
    exported |= {name.strip() for names in re.findall(r"^export \{([^}]*)\}", module, re.M) for name in names.split(",")}
    assert exported == {"VdkError", "VdkArchive", "open", "pack", "configure"}
    for name in exported:
        assert re.search(rf"^export (?:declare )?(?:function|class) {name}\b", types, re.M), name
    body = module[module.index("export class VdkArchive"):]
    body = body[:body.index("\n}\n")]
    methods = set(re.findall(r"^  (?:async )?([a-zA-Z]\w*)\(", body, re.M)) - {"constructor"}
    declared = types[types.index("export class VdkArchive"):]
    for method in methods:
        assert re.search(rf"^  {method}\(", declared, re.M), method


@pytest.mark.parametrize("moved", [False, True], ids=["beside", "wasm-moved"])
def test_a_site_that_installs_the_package_reads_entries_as_vdk_does(package, page, tmp_path, moved):
    site = tmp_path / "site"
    (site / "node_modules").mkdir(parents=True)
    with tarfile.open(package) as held:
        held.extractall(site / "node_modules")  # our own package: no path leaves the folder
    os.rename(site / "node_modules" / "package", site / "node_modules" / "quarrow-vdk")
    html = SITE
    if moved:
        (site / "assets").mkdir()
        os.rename(site / "node_modules/quarrow-vdk/dist/vdk_core.wasm", site / "assets/core-1234.wasm")
        html = html.replace("window.vdk = vdk;", "vdk.configure({ wasmUrl: '/assets/core-1234.wasm' }); window.vdk = vdk;")
    (site / "index.html").write_text(html)
    files = mixed_files(seed=17, count=6)
    archive, names = packed(tmp_path, files)
    server, origin = serve(str(site))
    try:
        page.driver.get(origin + "/index.html")
        page.wait_for(lambda: page.driver.execute_script("return !!window.vdk"))
        page.choose(archive, names)
        got = page.call(
            "const opened = await vdk.open(files[0], { names: files[1] });"
            "const out = {};"
            "for (const row of opened.entries()) out[row.name] = Array.from(await opened.read(row.entry));"
            "opened.close(); return out;")
    finally:
        server.shutdown()
        server.server_close()
    for name, data in files.items():
        assert bytes(got[name]) == data == run_vdk("cat", "-n", names, archive, name).stdout
