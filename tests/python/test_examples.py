"""The scripts in python/examples do what they say."""

import os
import subprocess
import sys

from conftest import SOURCE, build, tree_of

EXAMPLES = os.path.join(SOURCE, "python", "examples")


def example(name, *arguments, cwd):
    run = subprocess.run([sys.executable, os.path.join(EXAMPLES, name), *map(str, arguments)], cwd=cwd,
                         capture_output=True, stdin=subprocess.DEVNULL)
    assert run.returncode == 0, run.stderr
    return run.stdout.decode()


def test_list_extract_by_pattern_and_repack(tmp_path):
    built = build(tmp_path)
    listing = example("list_archive.py", built.archive, cwd=tmp_path)
    assert listing.startswith("pc-retail archive, names from ") and "folder1/file1.dat" in listing
    assert "1 entries matched FOLDER1/*1.dat" in example("extract_matching.py", built.archive, "FOLDER1/*1.dat",
                                                          tmp_path / "some", cwd=tmp_path)
    assert list(tree_of(tmp_path / "some")) == ["folder1/file1.dat"]
    (built.folder / "folder0" / "file0.dat").write_bytes(b"changed")
    out = example("repack_changed.py", built.archive, built.folder, tmp_path / "new.vdk", cwd=tmp_path)
    assert "changed in size: ['folder0/file0.dat']" in out and out.endswith("every entry reads back as its file\n")
