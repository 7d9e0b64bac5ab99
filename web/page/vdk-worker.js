// The worker that does the format's work for the page: it loads the library in
// WebAssembly and answers one request at a time. The archive is read in place
// from the user's File, a slice at a time, through the worker file system.
import createVdkCore from "./vdk_core.js";

const core = createVdkCore();
let archive = null;
let mounted = false;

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
    if (op !== "open" && !archive) throw new Error("no archive is open");
    const value = operations[op](Module, args || {}, id);
    const transfer = value instanceof Uint8Array ? [value.buffer] : [];
    if (value && typeof value === "object" && value.error) postMessage({ id, error: value.error });
    else postMessage({ id, result: value }, transfer);
  } catch (failure) {
    postMessage({ id, error: { kind: "Error", message: String(failure && failure.message ? failure.message : failure) } });
  }
};
