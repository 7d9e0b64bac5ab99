"""Streams: read in pieces, seeked anywhere, from several threads, give the bytes
read() gives; misuse raises."""

import io
import random
import threading

import pytest

import quarrow
from conftest import build, truncated_copy


@pytest.fixture
def big(tmp_path):
    """A compressed entry of a few megabytes (decoded by the stream's thread) and a stored one."""
    rng = random.Random(7)
    text = b"".join(b"%d the wind over the north shore %d\n" % (i, rng.randrange(99)) for i in range(120000))
    built = build(tmp_path, files={"text.txt": text, "noise.bin": rng.randbytes(300000)})
    return built, text


def test_pieces_of_every_size_make_the_entry(big):
    built, text = big
    with quarrow.VdkFile(built.archive) as archive:
        for name in archive.namelist():
            whole = archive.read(name)
            for piece in (1, 4095, 65536, 1 << 20):
                with archive.open(name) as stream:
                    # Small pieces over a prefix, so that one-byte reads do not take all day.
                    parts = [stream.read(piece) for _ in range(min(len(whole), 100000) // piece)]
                    parts += iter(lambda: stream.read(1 << 16), b"")
                    assert b"".join(parts) == whole
            with archive.open(name) as stream:
                into = bytearray(70000)
                got = bytearray()
                while n := stream.readinto(into):
                    got += into[:n]
                assert got == whole
        assert archive.read("text.txt") == text


def test_seeks_forward_back_and_from_the_end(big):
    built, text = big
    rng = random.Random(11)
    with quarrow.VdkFile(built.archive) as archive:
        for name in archive.namelist():
            whole = archive.read(name)
            with archive.open(name) as stream:
                assert stream.seekable() and stream.readable()
                for _ in range(30):
                    at = rng.randrange(len(whole) + 10)
                    n = rng.randrange(1, 100000)
                    assert stream.seek(at) == at
                    assert stream.read(n) == whole[at:at + n]
                    assert stream.tell() == min(at + n, max(at, len(whole)))
                assert stream.seek(-10, io.SEEK_END) == len(whole) - 10
                assert stream.read() == whole[-10:]
                stream.seek(5)
                stream.seek(3, io.SEEK_CUR)
                assert stream.read(4) == whole[8:12]
                with pytest.raises(ValueError):
                    stream.seek(-1)


def test_streams_of_a_damaged_archive_give_what_read_gives(tmp_path, big):
    built, _ = big
    damaged = truncated_copy(built, tmp_path, built.archive.stat().st_size // 2)
    with quarrow.VdkFile(damaged, names=built.names) as archive:
        for info in archive.infolist()[::-1]:
            with archive.open(info) as stream:
                stream.seek(info.file_size // 3)
                tail = stream.read()
                stream.seek(0)
                assert stream.read(info.file_size // 3) + tail == archive.read(info)


def test_two_threads_stream_at_once(big):
    built, _ = big
    results = {}
    with quarrow.VdkFile(built.archive) as archive:
        expected = {name: archive.read(name) for name in archive.namelist()}

        def stream(name, repeat):
            for k in range(repeat):
                with archive.open(name) as entry:
                    results[name, k] = b"".join(iter(lambda: entry.read(50000), b""))

        threads = [threading.Thread(target=stream, args=(name, 3)) for name in expected for _ in range(2)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    assert all(data == expected[name] for (name, _), data in results.items()) and len(results) == 6


def test_a_stream_left_half_read_or_closed_twice_is_harmless(big):
    built, _ = big
    with quarrow.VdkFile(built.archive) as archive:
        for _ in range(20):
            stream = archive.open("text.txt")
            stream.read(10)
            del stream  # the decoding thread stops with it
        stream = archive.open("text.txt")
        stream.close()
        stream.close()
        for call in (stream.read, stream.tell, lambda: stream.seek(0), lambda: stream.readinto(bytearray(4))):
            with pytest.raises(ValueError, match="closed"):
                call()
        with pytest.raises(ValueError):
            archive.open("text.txt", "w")


def test_buffered_reading_agrees_with_a_bytesio_of_the_same_bytes(tmp_path):
    # A small compressed entry (decoded whole), a large one (decoded by a thread of
    # its own) and a stored one, each under random reads, peeks, readlines and seeks.
    rng = random.Random(23)
    small = b"".join(b"line %d of the map\n" % i for i in range(3000)) + b"no newline at the end"
    large = b"".join(b"%d the wind %d\n" % (i, rng.randrange(9)) for i in range(250000))
    files = {"small.txt": small, "large.txt": large, "noise.bin": rng.randbytes(200000) + b"\n"}
    built = build(tmp_path, files=files)
    with quarrow.VdkFile(built.archive) as archive:
        assert archive.getinfo("large.txt").file_size > 2 * 1024 * 1024 > archive.getinfo("small.txt").file_size
        for name, data in files.items():
            with archive.open(name) as stream:
                assert list(stream) == io.BytesIO(data).readlines()
            expected = io.BytesIO(data)
            with archive.open(name) as stream:
                for step in range(400):
                    operation = rng.randrange(6)
                    if operation == 0:
                        size = rng.choice([0, 1, 7, 4096, 70000, -1, None])
                        assert stream.read(size) == expected.read(size), (name, step)
                    elif operation == 1:
                        size = rng.choice([-1, 0, 5, 100])
                        assert stream.readline(size) == expected.readline(size), (name, step)
                    elif operation == 2:
                        ahead = stream.peek()
                        assert ahead == data[expected.tell():expected.tell() + len(ahead)], (name, step)
                        assert ahead or expected.tell() >= len(data), (name, step)
                    elif operation == 3:
                        into, reference = bytearray(rng.randrange(1, 9000)), bytearray(0)
                        reference = bytearray(len(into))
                        assert stream.readinto(into) == expected.readinto(reference), (name, step)
                        assert into == reference, (name, step)
                    elif operation == 4:
                        offset, whence = rng.choice([(rng.randrange(len(data) + 9), 0), (rng.randrange(-50, 50), 1),
                                                     (-rng.randrange(len(data)), 2)])
                        if whence == 1 and expected.tell() + offset < 0:
                            offset = -expected.tell()
                        assert stream.seek(offset, whence) == expected.seek(offset, whence), (name, step)
                    assert stream.tell() == expected.tell(), (name, step)
