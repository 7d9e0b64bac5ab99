"""The module's figures (run by python_bench.sh): python_bench.py ARCHIVE VDK_TEST_SECONDS."""

import os
import subprocess
import sys
import threading
import time
import zipfile

import quarrow

archive_path, vdk_seconds = sys.argv[1], float(sys.argv[2])


def best(action, runs=5):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return min(times)


with quarrow.VdkFile(archive_path) as archive:
    infos = archive.infolist()

    def read_all(part=infos):
        for info in part:
            archive.read(info)

    def read_in_threads(count):
        threads = [threading.Thread(target=read_all, args=(infos[k::count],)) for k in range(count)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()

    def stream_all():
        for info in infos:
            with archive.open(info) as stream:
                while stream.read(1 << 16):
                    pass

    one = best(read_all)
    four = best(lambda: read_in_threads(4))
    streamed = best(stream_all)
    print(f"open() of every entry, 64 KiB:  {streamed:8.3f} s = {streamed / vdk_seconds:5.2f}x vdk test --threads 1 "
          "(target <= 1.5x)")
    text = max((info for info in infos if archive.read(info)[:4096].count(b"\n") > 10), key=lambda i: i.file_size)

    def lines():
        with archive.open(text) as stream:
            return sum(1 for _ in stream)

    count = lines()
    seconds = best(lines)
    print(f"readline over {text.file_size >> 20} MiB ({count} lines): {seconds:8.3f} s = "
          f"{text.file_size / seconds / 2**20:6.0f} MiB/s")
    print(f"VdkFile.read of every entry:    {one:8.3f} s = {one / vdk_seconds:5.2f}x vdk test --threads 1 "
          "(target <= 1.2x)")
    print(f"four threads, a quarter each:   {four:8.3f} s = {one / four:5.2f}x faster than one (target >= 1.6x)")

    # The same files in zips, read with the standard library.
    for name, method in (("stored", zipfile.ZIP_STORED), ("deflated", zipfile.ZIP_DEFLATED)):
        zip_path = f"mixed-{name}.zip"
        if not os.path.exists(zip_path):
            with zipfile.ZipFile(zip_path + ".partial", "w", method) as out:
                for info in infos:
                    out.writestr(info.filename, archive.read(info))
            os.rename(zip_path + ".partial", zip_path)
        with zipfile.ZipFile(zip_path) as zipped:
            members = zipped.infolist()
            seconds = best(lambda: [zipped.read(member) for member in members])
        print(f"zipfile.read, {name + ' zip:':<17}{seconds:8.3f} s = {seconds / vdk_seconds:5.2f}x vdk test "
              f"({os.path.getsize(zip_path)} bytes)")

# Peak memory streaming one large compressed entry in 64 KiB reads, in a fresh
# interpreter, against the same interpreter that opens the archive and reads nothing.
large = "large.vdk"
if not os.path.exists(large):
    line = b"the wind over the north shore carries the gulls' cries far inland, %d\n"
    with open("large.txt", "wb") as out:
        written, k = 0, 0
        while written < 512 * 1024 * 1024 - 100:
            chunk = b"".join(line % (k + i) for i in range(10000))
            chunk = chunk[: 512 * 1024 * 1024 - 1 - written]
            out.write(chunk)
            written += len(chunk)
            k += 10000
    os.makedirs("large", exist_ok=True)
    os.replace("large.txt", "large/large.txt")
    with open("large-list.txt", "wb") as names:
        names.write(b"large.txt\r\n")
    quarrow.pack("large", large, names="large-list.txt")
    os.remove("large/large.txt")

STREAM = """
import sys
if sys.argv[3] != "bare":
    import quarrow
    archive = quarrow.VdkFile(sys.argv[1], names=sys.argv[2])
    if sys.argv[3] == "stream":
        with archive.open(0) as stream:
            total = 0
            while piece := stream.read(65536):
                total += len(piece)
        assert total == archive.infolist()[0].file_size
# The high-water mark of this program's own memory (ru_maxrss would count the
# benchmark's, which it was forked from).
print(next(line.split()[1] for line in open("/proc/self/status") if line.startswith("VmHWM:")))
"""


def peak_kib(mode):
    return int(subprocess.run([sys.executable, "-c", STREAM, large, "large-list.txt", mode], check=True,
                              capture_output=True).stdout)


bare, idle, streamed = peak_kib("bare"), peak_kib("idle"), peak_kib("stream")
print(f"streaming a 512 MiB entry:      peak {streamed / 1024:6.1f} MiB = {(streamed - bare) / 1024:5.1f} MiB above the "
      f"interpreter's own {bare / 1024:.1f} MiB (target <= 32 MiB; {(idle - bare) / 1024:.1f} MiB with the archive "
      "open and nothing read)")
