"""What the module's tests share: the programs the build made, archives built by
vdk pack from files the tests write, and what quarrow itself extracts from them."""

import json
import os
import random
import shutil
import subprocess

import pytest

SOURCE = os.environ["QUARROW_SOURCE_DIR"]
VDK = os.environ["QUARROW_VDK"]
QUARROW = os.environ["QUARROW_BINARY"]
SAMPLE = os.path.join(SOURCE, "examples", "sample.vdk")

READABLE_EDITIONS = ["demo", "pc-shareware", "pc-retail", "mac-shareware"]


def run_vdk(*arguments, check=True):
    return subprocess.run([VDK, *map(str, arguments)], check=check, capture_output=True, stdin=subprocess.DEVNULL)


def vdk_json(*arguments):
    return json.loads(run_vdk(*arguments, check=False).stdout)


def list_name(edition):
    return "Demo.txt" if edition == "demo" else "Retail.txt"


def write_tree(folder, files):
    """files: {relative path with "/": bytes}."""
    for relative, data in files.items():
        path = os.path.join(folder, *relative.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)


def mixed_files(seed=1, count=6):
    """Text that compresses, noise that does not, an empty file, one past a ring's width."""
    rng = random.Random(seed)
    files = {}
    for i in range(count):
        if i % 3 == 0:
            data = b"".join(b"line %d of the north map, tile %d\r\n" % (i, j) for j in range(rng.randrange(10, 400)))
        elif i % 3 == 1:
            data = rng.randbytes(rng.randrange(1, 9000))
        else:
            data = bytes(rng.randrange(0, 5000))
        files[f"folder{i % 2}/file{i}.dat"] = data
    files["empty.txt"] = b""
    return files


class Built:
    """An archive and the folder and list it was packed from."""

    def __init__(self, archive, folder, names, files):
        self.archive, self.folder, self.names, self.files = archive, folder, names, files


def build(tmp_path, edition="pc-retail", files=None, *, level="fast", store=False, name="game"):
    """vdk pack of `files` into tmp_path/<name>.vdk, the list (demo and PC) beside it."""
    files = mixed_files() if files is None else files
    folder = tmp_path / f"{name}-files"
    write_tree(folder, files)
    archive = tmp_path / f"{name}.vdk"
    arguments = ["pack", "-q", "-e", edition, "-i", folder, "-o", archive]
    names = None
    if edition != "mac-shareware":
        names = tmp_path / list_name(edition)
        names.write_bytes(b"".join(path.encode() + b"\r\n" for path in files))
        arguments += ["-l", names]
    arguments += ["--store"] if store else ["--level", level]
    run_vdk(*arguments)
    return Built(archive, folder, names, files)


def mac_files(count=5, seed=3):
    rng = random.Random(seed)
    return {f"{i}.xxx": rng.randbytes(rng.randrange(0, 3000)) for i in range(count)}


def quarrow_extracts(archive, names, work):
    """{path: bytes} of every file a full quarrow run writes for the archive."""
    os.makedirs(work)
    shutil.copyfile(archive, os.path.join(work, "in.vdk"))
    if names is not None:
        shutil.copyfile(names, os.path.join(work, os.path.basename(names)))
    else:
        with open(os.path.join(work, "Retail.txt"), "wb"):  # a run opens it for every edition
            pass
    # A damaged archive may end the run early: what it wrote up to then counts.
    subprocess.run([QUARROW, "in.vdk"], cwd=work, input=b"\n", capture_output=True)
    return tree_of(os.path.join(work, "in"))


def tree_of(folder):
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as data:
                found[os.path.relpath(path, folder).replace(os.sep, "/")] = data.read()
    return found


def truncated_copy(built, tmp_path, keep):
    """The archive cut after `keep` bytes: entries past that are damaged."""
    damaged = tmp_path / "damaged.vdk"
    damaged.write_bytes(built.archive.read_bytes()[:keep])
    return damaged


@pytest.fixture
def sample_copy(tmp_path):
    shutil.copyfile(SAMPLE, tmp_path / "sample.vdk")
    shutil.copyfile(os.path.join(SOURCE, "examples", "Retail.txt"), tmp_path / "Retail.txt")
    return tmp_path / "sample.vdk"


@pytest.fixture(autouse=True)
def in_scratch_folder(tmp_path, monkeypatch):
    """Each test runs in a folder of its own: a name list is also looked for in the
    current folder, and extraction writes there by default."""
    monkeypatch.chdir(tmp_path)
