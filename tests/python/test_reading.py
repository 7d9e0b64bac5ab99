"""VdkFile against vdk itself: the same entries, names and bytes."""

import json
import os
import subprocess

import pytest

import quarrow

SAMPLE = os.path.join(os.environ["QUARROW_SOURCE_DIR"], "examples", "sample.vdk")
VDK = os.environ["QUARROW_VDK"]


def vdk_json(*arguments):
    return json.loads(subprocess.run([VDK, *arguments], check=True, capture_output=True).stdout)


def test_the_listing_is_vdks():
    listed = vdk_json("list", "-q", "--format", "json", SAMPLE)
    with quarrow.VdkFile(SAMPLE) as archive:
        assert archive.edition is quarrow.Edition.PC_RETAIL
        assert [(i.number, i.filename, i.file_size, i.method) for i in archive.infolist()] == [
            (row["entry"], row["name"], row["size"], row["method"]) for row in listed]


def test_every_entry_reads_as_vdk_cat_writes_it():
    with quarrow.VdkFile(SAMPLE) as archive:
        for info in reversed(archive.infolist()):  # any order
            expected = subprocess.run([VDK, "cat", "-q", SAMPLE, f"#{info.number}"], check=True,
                                      capture_output=True).stdout
            assert archive.read(info) == expected
            assert archive.read(info.filename) == expected


def test_missing_things_raise():
    with pytest.raises(quarrow.Error, match="Cannot open file"):
        quarrow.VdkFile("no-such.vdk")
    with quarrow.VdkFile(SAMPLE) as archive:
        with pytest.raises(KeyError):
            archive.getinfo("no/such/entry")
        with pytest.raises(quarrow.NoEntry):
            archive.read(2)  # absent
