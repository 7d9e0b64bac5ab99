// The worker that does the format's work for the page: it loads the library in
// WebAssembly and answers one request at a time. The archive is read in place
// from the user's File, a slice at a time, through the worker file system.
import createVdkCore from "./vdk_core.js";

const core = createVdkCore();
let archive = null;
let mounted = false;
let packMounted = false;

function readWhole(file) {
  return new Uint8Array(new FileReaderSync().readAsArrayBuffer(file));
}

const operations = {
  open(Module, { file, names, nameEncoding }) {
    if (archive) archive.delete();
    archive = null;
    const { FS } = Module;
    if (mounted) FS.unmount("/in");
    else FS.mkdir("/in");
    FS.mount(Module.WORKERFS ?? FS.filesystems.WORKERFS, { files: [file] }, "/in");
    mounted = true;
    const list = names ? readWhole(names) : null;
    archive = new Module.Archive("/in/" + file.name, file.name, list, nameEncoding || "");
    const opened = archive.opened();
    if (opened !== true) {
      archive.delete();
      archive = null;
      return opened;
    }
    return archive.info();
  },
  info: () => archive.info(),
  entries: () => archive.entries(),
  select: (Module, { pattern, caseSensitive }) => archive.select(pattern, !!caseSensitive),
  read: (Module, { entry, length }) => (length === undefined ? archive.read(entry) : archive.readStart(entry, length)),
  // The entry a piece at a time: each piece goes to the page as it is made, so the
  // worker never holds more than one.
  readChunks: (Module, { entry }, id) => archive.readChunks(entry, (chunk) => postMessage({ id, chunk }, [chunk.buffer])),
  plan: (Module, { numbers, collisions }) => archive.plan(numbers, collisions),
  // vdk pack of the files (mounted as folderName/path, the way vdk pack -i folderName
  // sees them) into an archive in memory, handed over whole with a made list.
  pack(Module, { folderName, files, list, edition, level, nameEncoding, archiveName }, id) {
    const { FS } = Module;
    if (packMounted) {
      FS.unmount("/pack");
    } else {
      FS.mkdir("/pack");
      FS.mkdir("/out");
    }
    const blobs = files.map(({ path, file }) => ({ name: folderName + "/" + path, data: file }));
    if (list) blobs.push({ name: ".list/" + list.name, data: list });
    FS.mount(Module.WORKERFS ?? FS.filesystems.WORKERFS, { blobs }, "/pack");
    packMounted = true;
    FS.chdir("/pack");
    const output = "/out/" + archiveName;
    let last = 0;
    const packed = Module.pack(
      { folder: folderName, listPath: list ? ".list/" + list.name : "", edition, level, encoding: nameEncoding || "", output, madeListFolder: "/out" },
      (bytes, entries) => {
        const now = performance.now();
        if (now - last < 50) return;
        last = now;
        postMessage({ id, progress: [bytes, entries] });
      },
    );
    const take = (path) => {
      if (!FS.analyzePath(path).exists) return null;
      const bytes = FS.readFile(path);
      FS.unlink(path);
      return bytes;
    };
    const made = packed.list_name ? take("/out/" + packed.list_name) : null;
    if (packed.error) return packed;
    return { ...packed, archive: take(output), list: made };
  },
  test: (Module, _, id) => {
    // Progress at most every 50 ms (and at the end), so that 100,000 entries are not
    // 100,000 messages.
    let last = 0;
    return archive.test((done, total) => {
      const now = performance.now();
      if (done < total && now - last < 50) return;
      last = now;
      postMessage({ id, progress: [done, total] });
    });
  },
};

onmessage = async (event) => {
  const { id, op, args } = event.data;
  try {
    const Module = await core;
    if (op !== "open" && op !== "pack" && !archive) throw new Error("no archive is open");
    const value = operations[op](Module, args || {}, id);
    const transfer = value instanceof Uint8Array ? [value.buffer] : [];
    for (const part of [value && value.archive, value && value.list]) if (part instanceof Uint8Array) transfer.push(part.buffer);
    if (value && typeof value === "object" && value.error) postMessage({ id, error: value.error });
    else postMessage({ id, result: value }, transfer);
  } catch (failure) {
    postMessage({ id, error: { kind: "Error", message: String(failure && failure.message ? failure.message : failure) } });
  }
};
