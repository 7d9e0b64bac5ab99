"""python3 -m quarrow: -l, -t, -e and -c, with zipfile's exit statuses."""

import os
import subprocess
import sys

from conftest import build, run_vdk, truncated_copy, tree_of


def run(*arguments):
    return subprocess.run([sys.executable, "-m", "quarrow", *map(str, arguments)], capture_output=True,
                          stdin=subprocess.DEVNULL, env=os.environ)


def test_list_test_extract_and_create(tmp_path):
    built = build(tmp_path)
    listed = run("-l", built.archive)
    assert listed.returncode == 0
    lines = listed.stdout.decode().splitlines()
    assert lines[0].split() == ["Entry", "Size", "Method", "File", "Name"]
    assert [line.split()[-1] for line in lines[1:]] == list(built.files)
    assert run("-t", built.archive).stdout == b"Done testing\n"
    assert run("-e", built.archive, tmp_path / "out").returncode == 0
    assert tree_of(tmp_path / "out") == built.files
    created = run("-c", tmp_path / "again.vdk", tmp_path / "out", "-n", built.names)
    assert created.returncode == 0, created.stderr
    assert (tmp_path / "again.vdk").read_bytes() == built.archive.read_bytes()


def test_problems_and_failures_have_failing_statuses(tmp_path):
    built = build(tmp_path)
    damaged = truncated_copy(built, tmp_path, built.archive.stat().st_size // 2)
    tested = run("-t", damaged, "-n", built.names)
    vdk = run_vdk("test", "-q", "-n", built.names, damaged, check=False)
    assert tested.returncode == 1 and tested.stdout.splitlines()[:-1] == vdk.stdout.splitlines()[:-1]
    missing = run("-l", tmp_path / "no-such.vdk")
    assert missing.returncode == 2 and missing.stderr.startswith(b"python3 -m quarrow: cannot open archive ")
    assert run("-x").returncode == 2  # argparse's usage error
