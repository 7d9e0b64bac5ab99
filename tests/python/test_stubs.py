"""The shipped type hints: they agree with the module as it runs (stubtest), and
a program that uses the module as its documentation shows type-checks under
mypy --strict, the examples included, while a wrong call is caught."""

import os
import site
import subprocess
import sys

import quarrow
from conftest import SOURCE

PACKAGE_ROOT = os.path.dirname(os.path.dirname(quarrow.__file__))

# Calls as the documentation shows them, with the argument types people pass.
TYPED_USE = '''
import array
import io
import os

import quarrow

def use(path: str, raw: bytes) -> int:
    with quarrow.VdkFile(path, names=b"a.txt\\r\\n") as archive:
        first: quarrow.VdkInfo = archive.infolist()[0]
        total = first.file_size + len(archive.read(first)) + len(archive.read(0))
        with archive.open("a.txt") as stream:
            total += stream.readinto(bytearray(8)) + stream.readinto(memoryview(bytearray(8)))
            total += stream.readinto(array.array("B", bytes(8))) + stream.seek(0, io.SEEK_END)
        failures = archive.extractall("out", members=(info for info in archive if info.file_size))
        total += len(failures) + len(archive.select("*.png", exclude=["x*"]))
        name: str | None = archive.filename
        problems: list[quarrow.Problem] = archive.testvdk(threads=2)
        archive.printdir(io.StringIO())
    with quarrow.VdkFile(os.fsencode(path)) as by_bytes, quarrow.VdkFile(io.BytesIO(raw)) as in_memory:
        total += len(by_bytes) + len(in_memory)
    with quarrow.VdkFile("new.vdk", "w", edition=quarrow.Edition.DEMO, names=False) as new:
        new.writestr("a.txt", "text")
        new.write("file.bin", "b.bin")
    result = quarrow.PackResult(entries=1, present=1, unpacked_bytes=1, archive_bytes=9)
    packed = quarrow.pack("folder", "new.vdk", edition="pc-retail", names="Retail.txt", level="best")
    return total + result.copied + packed.archive_bytes + len(problems) + len(name or "")
'''

WRONG_USE = '''
import quarrow
quarrow.VdkFile("a.vdk").read(1.5)
quarrow.pack("folder", "new.vdk", level="ultra")
'''


def mypy(*arguments, cwd):
    # Installed, mypy finds the package as any typed one; from the build tree it is shown the way.
    environment = dict(os.environ)
    if PACKAGE_ROOT not in site.getsitepackages():
        environment["MYPYPATH"] = PACKAGE_ROOT
    run = subprocess.run([sys.executable, "-m", "mypy", *arguments], cwd=cwd, capture_output=True, text=True,
                         stdin=subprocess.DEVNULL, env=environment)
    return run.returncode, run.stdout + run.stderr


def test_stubs_agree_with_the_module_as_it_runs(tmp_path):
    run = subprocess.run([sys.executable, "-m", "mypy.stubtest", "quarrow", "--mypy-config-file", os.devnull],
                         cwd=PACKAGE_ROOT, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                         env={**os.environ, "MYPY_CACHE_DIR": str(tmp_path / "cache")})
    assert run.returncode == 0, run.stdout + run.stderr


def test_programs_type_check_against_the_stubs_and_wrong_calls_do_not(tmp_path):
    (tmp_path / "typed_use.py").write_text(TYPED_USE)
    (tmp_path / "wrong_use.py").write_text(WRONG_USE)
    examples = os.path.join(SOURCE, "python", "examples")
    status, output = mypy("--strict", "--cache-dir", str(tmp_path / "cache"), "typed_use.py", examples, cwd=tmp_path)
    assert status == 0, output
    status, output = mypy("--strict", "--cache-dir", str(tmp_path / "cache"), "wrong_use.py", cwd=tmp_path)
    assert status == 1 and output.count("error:") == 2, output
    assert 'wrong_use.py:3: error: Argument 1 to "read"' in output and "wrong_use.py:4: error:" in output
