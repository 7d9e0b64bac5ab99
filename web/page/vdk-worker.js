// The worker that does the format's work for the page: it loads the library in
// WebAssembly and answers one request at a time. The archive is read in place
// from the user's File, a slice at a time, through the worker file system.
import createVdkCore from "./vdk_core.js";
import { ReadAhead, windowsOf } from "./read-ahead.js";
import * as protocol from "./worker-protocol.js";
import { extractInto } from "./vdk-extract.js";
import { canWriteOut, closePlaces, fileAt, mountPlaces, openPlaces } from "./pack-output.js";

// The library's WebAssembly: beside this script, or at the URL that vdk.js's
// configure() gave in the query.
const wasmUrl = new URL(self.location.href).searchParams.get("wasm");
const core = createVdkCore(wasmUrl ? { locateFile: (path) => (path.endsWith(".wasm") ? wasmUrl : path) } : {});
let archive = null;
let mounted = false;
// The open archive's rows, and the windows that its entries are read through in
// table order (see read-ahead.js).
let rows = [];
let reads = null;
let packMounted = false;

function readWhole(file) {
  return new Uint8Array(new FileReaderSync().readAsArrayBuffer(file));
}

// The file system that reads the user's Files in place.
const workerFs = (Module) => Module.WORKERFS ?? Module.FS.filesystems.WORKERFS;

const operations = {
  async open(Module, { file, names, nameEncoding }, id) {
    mountArchive(Module, file);
    const list = names ? readWhole(names) : null;
    archive = new Module.Archive("/in/" + file.name, file.name, list, names ? names.name || "" : "", nameEncoding || "");
    const opened = archive.opened();
    if (opened !== true) {
      archive.delete();
      archive = null;
      return opened;
    }
    // The table and the names at once; the sizes follow once the heads are read.
    const early = archive.names();
    if (Array.isArray(early) && early.length) postMessage(protocol.names(id, early));
    await readHeads(file);
    const listed = archive.list();
    archive.release();
    if (listed !== true) return listed;
    rows = archive.entries();
    if (rows.error) return rows;
    readInOrder(file);
    return archive.info();
  },
  // A worker that only reads entries, beside the one that opened the archive: the
  // table alone, with the rows ({ entry, offset, packed }) that the other listed.
  reader(Module, { file, rows: listed }) {
    mountArchive(Module, file);
    archive = new Module.Archive("/in/" + file.name, file.name, null, "", "");
    const opened = archive.opened();
    if (opened !== true) return opened;
    rows = listed;
    readInOrder(file);
    return true;
  },
  // Entries for a zip, a batch at a time: each entry's bytes with their CRC-32,
  // worked out here as they are decoded, so that the page only puts the zip's
  // headers around them. { pieces, made: [{ entry, first, end, crc } | { entry,
  // error }] }: an entry is pieces[first] up to pieces[end].
  // Only the windows of this worker's batches are read ahead: others read the rest.
  async zipEntries(Module, { entries }, id) {
    const pieces = [];
    const made = [];
    upcoming.shift(); // these entries
    // The windows to be held, each once, in order: this batch's and the next ones'.
    const windows = [];
    for (const batch of [entries, ...upcoming]) {
      for (const entry of batch) {
        const window = windowOfEntry(entry);
        if (window >= 0 && window !== windows[windows.length - 1]) windows.push(window);
      }
    }
    let w = 0;
    for (const entry of entries) {
      const window = windowOfEntry(entry);
      if (window >= 0) while (w < windows.length && windows[w] !== window) ++w;
      await holdWindow(window, windows.slice(w + 1, w + 4));
      const first = pieces.length;
      const crc = archive.readUnlistedChunks(entry, (chunk) => pieces.push(chunk));
      if (crc.error) {
        made.push({ entry, error: crc.error });
        break; // a failure ends the zip
      }
      made.push({ entry, first, end: pieces.length, crc });
    }
    return { pieces, made };
  },
  info: () => archive.info(),
  // The worker's WebAssembly memory: it only grows, so this is the most it has held.
  memory: (Module) => Module.HEAPU8.length,
  entries: () => rows,
  absent: (Module, { most }) => archive.absent(most),
  select: (Module, { patterns, caseSensitive }) => archive.select(patterns, !!caseSensitive),
  read: (Module, { entry, length }) => (length === undefined ? archive.read(entry) : archive.readStart(entry, length)),
  // The entry a piece at a time: each piece goes to the page as it is made, so the
  // worker never holds more than one.
  async readChunks(Module, { entry }, id) {
    await holdEntry(entry);
    return archive.readChunks(entry, (chunk) => postMessage(protocol.chunk(id, chunk), [chunk.buffer]));
  },
  plan: (Module, { numbers, collisions }) => archive.plan(numbers, collisions),
  // vdk extract into `folder` (a FileSystemDirectoryHandle), written from here: each
  // entry is decoded whole, in table order, and written while the next are decoded.
  async extract(Module, { numbers, collisions, folder }, id) {
    const plan = archive.plan(numbers, collisions);
    if (plan.error) return plan;
    const feed = {
      async pieces(entry) {
        await holdEntry(entry);
        const pieces = [];
        const done = archive.readChunks(entry, (chunk) => pieces.push(chunk));
        if (done !== true) throw new Error(done.error.message);
        return pieces;
      },
    };
    return extractInto(folder, plan, feed, { onProgress: every50ms(id), stopped: () => stopping.has(id) });
  },
  // vdk pack of the files (mounted as folderName/path, the way vdk pack -i folderName
  // sees them) with a made list. The archive is written into the origin-private
  // file system where the page holds a folder for it (`place`) and handed over as a
  // File on disk; otherwise it is made in memory and handed over whole.
  async pack(Module, { folderName, files, list, edition, level, nameEncoding, archiveName, place }, id) {
    const { FS } = Module;
    if (packMounted) {
      FS.unmount("/pack");
      FS.unmount("/out");
    } else {
      FS.mkdir("/pack");
      FS.mkdir("/out");
      FS.mkdir("/made");
    }
    const blobs = files.map(({ path, file }) => ({ name: folderName + "/" + path, data: file }));
    if (list) blobs.push({ name: ".list/" + list.name, data: list });
    FS.mount(workerFs(Module), { blobs }, "/pack");
    // The archive and at most a few encodings at a time that outgrow memory; in
    // memory where the storage refuses them (its quota, say).
    const places = place && canWriteOut() ? await openPlaces(place, 4).catch(() => []) : [];
    mountPlaces(Module, "/out", places);
    packMounted = true;
    FS.chdir("/pack");
    const output = "/out/" + archiveName;
    let last = 0;
    let packed;
    try {
      packed = Module.pack(
        { folder: folderName, listPath: list ? ".list/" + list.name : "", edition, level, encoding: nameEncoding || "", output, madeListFolder: "/made" },
        (bytes, entries) => {
          const now = performance.now();
          if (now - last < 50) return;
          last = now;
          postMessage(protocol.progress(id, bytes, entries));
        },
      );
    } finally {
      if (packed === undefined || packed.error) closePlaces(places);
    }
    const take = (path) => {
      if (!FS.analyzePath(path).exists) return null;
      const bytes = FS.readFile(path);
      FS.unlink(path);
      return bytes;
    };
    const made = packed.list_name ? take("/made/" + packed.list_name) : null;
    if (packed.error) return packed;
    const onDisk = await fileAt(Module, output, places);
    // What the worker held: its WebAssembly memory, and an archive made in memory
    // twice over as it is handed over (the file and its copy).
    const held = Module.HEAPU8.length + (onDisk ? 0 : 2 * FS.stat(output).size);
    return { ...packed, archive: onDisk || take(output), list: made, worker_memory: held };
  },
  // vdk test's problems, a window of entries at a time. Progress at most every 50 ms
  // (and at the end), so that 100,000 entries are not 100,000 messages.
  async test(Module, _, id) {
    const problems = [];
    let last = 0;
    for (let i = 0; i < rows.length; ) {
      const window = reads.windowOf[i];
      const end = window < 0 ? i + 1 : reads.windows[window].last + 1;
      await holdWindow(window);
      const found = archive.testEntries(i, end);
      if (found.error) return found;
      problems.push(...found);
      i = end;
      const now = performance.now();
      if (i === rows.length || now - last >= 50) {
        last = now;
        postMessage(protocol.progress(id, i, rows.length));
      }
    }
    return problems;
  },
};

// A job's onProgress(done, total) as progress messages, at most one each 50 ms
// (and the last).
function every50ms(id) {
  let last = 0;
  return (done, total) => {
    const now = performance.now();
    if (done < total && now - last < 50) return;
    last = now;
    postMessage(protocol.progress(id, done, total));
  };
}

// vdk test's problems of one entry.
operations.testEntry = async (Module, { entry }) => {
  if (!reads.rowOf.has(entry)) return [];
  const row = reads.rowOf.get(entry);
  await holdWindow(reads.windowOf[row]);
  return archive.testEntries(row, row + 1);
};

// Mounts the user's File in the worker's file system, in place of the last.
function mountArchive(Module, file) {
  if (archive) archive.delete();
  archive = null;
  rows = [];
  reads = null;
  const { FS } = Module;
  if (mounted) FS.unmount("/in");
  else FS.mkdir("/in");
  FS.mount(workerFs(Module), { files: [file] }, "/in");
  mounted = true;
}

// The windows that the rows' entries are read through in table order.
function readInOrder(file) {
  const spans = rows.map((row) => ({ start: row.offset, end: Math.min(row.offset + row.packed, file.size) }));
  const { windows, windowOf } = windowsOf(spans);
  reads = { ahead: new ReadAhead(file, windows), windows, windowOf, rowOf: new Map(rows.map((row, i) => [row.entry, i])), held: -1 };
}

// Listing reads the first bytes of every entry: they are read ahead in windows, and
// only those bytes are kept.
const headBytes = 64;
async function readHeads(file) {
  const starts = archive.starts().sort();
  const spans = Array.from(starts, (start) => ({ start, end: Math.min(start + headBytes, file.size) }));
  const { windows } = windowsOf(spans);
  const ahead = new ReadAhead(file, windows);
  for (let w = 0; w < windows.length; ++w) {
    const bytes = await ahead.take(w);
    archive.provideHeads(windows[w].start, bytes, starts.subarray(windows[w].first, windows[w].last + 1), headBytes);
  }
}

// Gives the library window `index` of the entries' reads (none for -1); `next`,
// where known, are the windows to be held after it.
async function holdWindow(index, next = null) {
  if (index === reads.held) return;
  archive.release();
  reads.held = -1;
  if (index < 0) return;
  archive.provide(reads.windows[index].start, await reads.ahead.take(index, next));
  reads.held = index;
}

const windowOfEntry = (entry) => (reads.rowOf.has(entry) ? reads.windowOf[reads.rowOf.get(entry)] : -1);

// Holds the window of a listed entry's bytes (for another, what is held stays).
async function holdEntry(entry) {
  if (reads.rowOf.has(entry)) await holdWindow(windowOfEntry(entry));
}

// The entries of the zipEntries requests that have come and are not yet answered.
const upcoming = [];

async function answer(event) {
  const { id, op, args } = event.data;
  try {
    const Module = await core;
    if (!protocol.ops.includes(op)) throw new Error("no operation " + op);
    if (op !== "open" && op !== "reader" && op !== "pack" && !archive) throw new Error("no archive is open");
    const value = await operations[op](Module, args || {}, id);
    const transfer = value instanceof Uint8Array ? [value.buffer] : [];
    for (const part of [value && value.archive, value && value.list]) if (part instanceof Uint8Array) transfer.push(part.buffer);
    if (value && value.pieces) transfer.push(...value.pieces.map((piece) => piece.buffer));
    if (value && typeof value === "object" && value.error) postMessage(protocol.failure(id, value.error));
    else postMessage(protocol.result(id, value), transfer);
  } catch (failure) {
    const kind = failure && failure.name === "AbortError" ? "AbortError" : "Error";
    postMessage(protocol.failure(id, { kind, message: String(failure && failure.message ? failure.message : failure) }));
  }
}

// One request at a time, each to its end: a job that waits for the file between
// calls into the library is not interleaved with another. A stop is taken at
// once, for the job to see between two of its steps.
let queue = Promise.resolve();
const stopping = new Set();
onmessage = (event) => {
  if (event.data.stop !== undefined) return stopping.add(event.data.stop);
  if (event.data.op === "zipEntries") upcoming.push(event.data.args.entries);
  queue = queue.then(() => answer(event)).finally(() => stopping.delete(event.data.id));
};
