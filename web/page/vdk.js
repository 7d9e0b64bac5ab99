// vdk.js: the archive in a web page, as an ES module. The format's work runs in a
// worker (vdk-worker.js, with the library in WebAssembly); these calls send it
// requests and resolve with its answers. The archive is read where it lies, in
// the user's File, and never leaves the machine.
//
//   const archive = await open(file, { names, nameEncoding });
//   archive.info(); archive.entries(); await archive.read(n); await archive.test();
//   await archive.extract(null, { folder }); const { blob } = await archive.zip(null);
//   const { blob: packed } = await pack(folderFiles, { edition: "pc-retail", list });
//
// Long calls take { signal, onProgress }: aborting ends the worker's job at once
// (the worker is ended and a new one opens the archive again for the next call).

import { EntryFeed } from "./entry-feed.js";
import { VdkError } from "./vdk-error.js";
import { zipOf } from "./vdk-extract.js";
import { lockName } from "./pack-output.js";
import * as protocol from "./worker-protocol.js";

export { VdkError };

// Where the worker and the library's WebAssembly are: beside this module, unless
// configure() says otherwise (a bundler that moves or renames them).
const places = { workerUrl: null, wasmUrl: null };

// Tells the module where its worker script and vdk_core.wasm are, for the archives
// opened (and the packs made) from now on: URLs or strings, null for "beside vdk.js".
export function configure({ workerUrl = places.workerUrl, wasmUrl = places.wasmUrl } = {}) {
  places.workerUrl = workerUrl === null ? null : String(workerUrl);
  places.wasmUrl = wasmUrl === null ? null : String(new URL(String(wasmUrl), document.baseURI));
}

function workerUrl() {
  const url = new URL(places.workerUrl || "./vdk-worker.js", places.workerUrl ? document.baseURI : import.meta.url);
  // The worker finds the library beside itself, or where the query says.
  if (places.wasmUrl) url.searchParams.set("wasm", places.wasmUrl);
  return url;
}

function hex(bytes) {
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

// A row of the worker's in vdk list --format json's form and order of fields.
function rowOf(row) {
  const out = { entry: row.entry, name: row.name };
  if (row.name_bytes) out.name_hex = hex(row.name_bytes);
  return { ...out, size: row.size, packed: row.packed, method: row.method, offset: row.offset, flags: row.flags };
}

// One worker and its requests in flight.
class Connection {
  constructor() {
    this.worker = new Worker(workerUrl(), { type: "module" });
    this.next = 1;
    this.pending = new Map();
    this.worker.onmessage = (event) => {
      const message = event.data;
      const request = this.pending.get(message.id);
      if (!request) return;
      switch (protocol.kindOf(message)) {
        case "chunk":
          request.onChunk(message.chunk);
          return;
        case "progress":
          if (request.onProgress) request.onProgress(message.progress[0], message.progress[1]);
          return;
        case "names":
          if (request.onNames) request.onNames(message.names);
          return;
        case "error":
          this.pending.delete(message.id);
          // A job stopped by a message ends as a stopped job does.
          if (message.error.kind === "AbortError") request.reject(new DOMException("Aborted", "AbortError"));
          else request.reject(new VdkError(message.error));
          return;
        default:
          this.pending.delete(message.id);
          request.resolve(message.result);
      }
    };
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.fail({ kind: "Error", message: "the worker failed: " + (event.message || "unknown error") });
    };
  }

  // With `stops`, an abort asks the worker to stop the job (which ends it where it
  // leaves nothing half done); otherwise the worker is ended at once.
  call(op, args, { signal, onProgress, onChunk, onNames, stops = false } = {}) {
    return new Promise((resolve, reject) => {
      if (signal && signal.aborted) return reject(new DOMException("Aborted", "AbortError"));
      const id = this.next++;
      // A job of many calls shares one signal: each call's listener goes when it ends.
      const stop = stops ? () => this.worker.postMessage(protocol.stop(id)) : () => this.abort();
      const settled = (then) => (value) => {
        if (signal) signal.removeEventListener("abort", stop);
        then(value);
      };
      this.pending.set(id, { resolve: settled(resolve), reject: settled(reject), onProgress, onChunk, onNames });
      if (signal) signal.addEventListener("abort", stop, { once: true });
      this.worker.postMessage(protocol.request(id, op, args));
    });
  }

  fail(error) {
    for (const request of this.pending.values()) request.reject(new VdkError(error));
    this.pending.clear();
  }

  abort() {
    this.worker.terminate();
    for (const request of this.pending.values()) request.reject(new DOMException("Aborted", "AbortError"));
    this.pending.clear();
    this.closed = true;
  }
}

// The most workers that decode one zip: one a core, up to six (more gained nothing
// here: the page then waits on the browser to take the pieces in), and at least
// two, since a worker waits for the file for about half of its time.
const helpersMost = () => Math.max(2, Math.min(6, navigator.hardwareConcurrency || 1));

export class VdkArchive {
  constructor(connection, source, facts, rows) {
    this._connection = connection;
    this._source = source;
    this._facts = facts;
    this._rows = rows;
  }

  // Edition, entries, files, absent, sizes, the name list's line count (null without one).
  info() {
    return { ...this._facts };
  }

  // The fields of vdk list --format json: entry, name (name_hex where the bytes are
  // no UTF-8), size, packed, method, offset, flags.
  entries() {
    return this._rows.map((row) => ({ ...row }));
  }

  // The absent entries as vdk list --all lists them (method "absent"), the first
  // `most` of them: { rows, total } (total: how many the table has).
  async absentEntries({ most = 100000 } = {}) {
    const { rows, total } = await this._call("absent", { most }, {});
    return { rows: rows.map(rowOf), total };
  }

  // The entry's bytes, exactly as quarrow writes them; with { length }, only its
  // first `length` bytes are read.
  async read(entry, options = {}) {
    return this._call("read", { entry, length: options.length }, options);
  }

  // The entry's bytes as a ReadableStream of Uint8Array pieces (up to 1 MiB each), for
  // an entry too large to hold whole.
  readStream(entry, { signal } = {}) {
    return new ReadableStream({
      start: (controller) => {
        this._call("readChunks", { entry }, { signal, onChunk: (chunk) => controller.enqueue(chunk) }).then(
          () => controller.close(),
          (failure) => controller.error(failure),
        );
      },
    });
  }

  // Writes the entries `selection` (entry numbers; null for every present entry)
  // into `folder`, a FileSystemDirectoryHandle (from showDirectoryPicker(), or the
  // origin-private folder), as vdk extract does: unsafe names are left out, paths
  // that meet are written over (collisions "warn") or numbered (" (2)", "rename").
  // A stopped job leaves every file it had not finished as it was. Resolves with
  // { written: [entry numbers], notes, errors } (vdk extract's lines).
  async extract(selection, { folder, collisions = "warn", signal, onProgress } = {}) {
    if (!folder || typeof folder.getDirectoryHandle !== "function") {
      throw new VdkError({ kind: "EArgument", message: "extract: a folder (a FileSystemDirectoryHandle) is needed" });
    }
    const numbers = this._numbers(selection);
    return this._call("extract", { numbers, collisions, folder }, { signal, onProgress, stops: true });
  }

  // The entries `selection` (as for extract) as one zip: { blob, written, notes,
  // errors }. It holds only safe relative paths; the entries left out are in errors.
  // A zip of more than one batch of entries is decoded by up to six workers at once:
  // the others open the archive's table alone, for this zip (each holds its memory
  // and its windows read ahead, which a finished zip gives back).
  async zip(selection, { collisions = "warn", signal, onProgress } = {}) {
    const plan = await this._plan(selection, collisions);
    const modified = this._source.file.lastModified ? new Date(this._source.file.lastModified) : new Date();
    const others = [];
    const rows = this._rows.map(({ entry, offset, packed }) => ({ entry, offset, packed }));
    const feedOf = (targets) => {
      const feed = new EntryFeed(targets);
      feed.use((entries) => this._call("zipEntries", { entries }, { signal }));
      for (let more = Math.min(feed.batches.length, helpersMost()) - 1; more > 0; --more) {
        const other = new Connection();
        others.push(other);
        other.call("reader", { file: this._source.file, rows }).catch(() => {}); // its next call says so
        feed.use((entries) => other.call("zipEntries", { entries }, { signal }));
      }
      return feed;
    };
    try {
      return await zipOf(plan, feedOf, { onProgress, modified });
    } finally {
      for (const other of others) other.worker.terminate();
    }
  }

  // The present entries of `selection` (null: all), in table order.
  _numbers(selection) {
    const present = new Set(this._rows.map((row) => row.entry));
    return selection ? [...new Set(selection)].filter((n) => present.has(n)).sort((a, b) => a - b) : [...present];
  }

  async _plan(selection, collisions) {
    return this._call("plan", { numbers: this._numbers(selection), collisions });
  }

  // vdk test's problems: { entry, name, kind, detail } in table order.
  async test(options = {}) {
    return this._call("test", {}, options);
  }

  // vdk test's problems of one entry (the same records as test()'s).
  async problemsOf(entry, options = {}) {
    return this._call("testEntry", { entry }, options);
  }

  // The entry numbers that vdk's select arguments take: a path pattern ("*" within a
  // folder, "**" across folders, "?", "[...]"; ASCII case-insensitive unless
  // caseSensitive) or "#N" / "#N-M". Rejects with a VdkError for a "#" that is no
  // number or range, in vdk's words.
  async select(pattern, { caseSensitive = false } = {}) {
    return this._call("select", { patterns: [pattern], caseSensitive });
  }

  // The bytes of WebAssembly memory the worker holds (the most it has held: it never
  // gives memory back).
  async workerMemory() {
    return this._call("memory", {}, {});
  }

  close() {
    this._connection.worker.terminate();
  }

  async _call(op, args, options) {
    if (this._connection.closed) {
      // The last job was stopped: a new worker opens the archive again.
      this._connection = new Connection();
      await this._connection.call("open", this._source);
    }
    return this._connection.call(op, args, options);
  }
}

// Opens `file` (a File or Blob with a name) with the name list `names` (a File, or
// none: entries are named by number). Rejects with a VdkError for a file that is
// no archive of a known edition. `onNames(rows)`, where given, is told the present
// entries ({ entry, name, offset }) from the table and the list alone, before the
// entries' heads are read for the rest (not for Mac shareware, whose names need them).
export async function open(file, { names = null, nameEncoding = "", onNames = null } = {}) {
  const connection = new Connection();
  const source = { file, names, nameEncoding };
  try {
    const facts = await connection.call("open", source, { onNames: onNames || undefined });
    const rows = (await connection.call("entries")).map(rowOf);
    return new VdkArchive(connection, source, facts, rows);
  } catch (failure) {
    connection.worker.terminate();
    throw failure;
  }
}

// The folder's name and each file's path below it, from the files of a folder input
// (webkitRelativePath "Folder/sub/file") or from { path, file } pairs.
function folderOf(files, folderName) {
  const items = Array.from(files, (item) => (item instanceof Blob ? { path: item.webkitRelativePath || item.name, file: item } : item));
  const first = items.length ? items[0].path.split("/")[0] : "";
  const shared = !folderName && items.length && items.every((item) => item.path.startsWith(first + "/"));
  return {
    folderName: shared ? first : folderName || "files",
    files: items.map((item) => ({ path: shared ? item.path.slice(first.length + 1) : item.path, file: item.file })),
  };
}

// vdk pack in the page: an archive of `files` (the files of a folder input, or
// { path, file } pairs with paths below the folder), byte for byte what vdk pack
// writes from the same files. Options: edition (demo, pc-shareware, pc-retail,
// mac-shareware), list (the name list, a File; without one a list of every file is
// made for demo and PC editions and given back), nameEncoding, level ("store",
// "fastest", "fast", "best"), name (the archive's file name), folderName, signal,
// onProgress(bytes, entries). Resolves with { blob, name, list, listName, notes,
// entries, present, unpacked, archive_bytes, workerMemory, release }: list is the
// made list (a Blob) or null; notes are vdk pack's; workerMemory the most bytes the
// worker held. The archive is written out as it is made,
// into the browser's own storage where it can be: release() lets the browser remove
// it once the blob is no longer needed (at the latest, it goes with the page).
// Rejects with a VdkError (EPackError) as vdk pack fails.
export async function pack(files, options = {}) {
  const { edition = "pc-retail", list = null, nameEncoding = "", level = "fast", signal, onProgress } = options;
  const folder = folderOf(files, options.folderName);
  const name = options.name || folder.folderName + ".vdk";
  const kept = await keepPackFolder();
  const connection = new Connection();
  try {
    const packed = await connection.call(
      "pack",
      { ...folder, list, edition, level, nameEncoding, archiveName: name, place: kept.folder },
      { signal, onProgress },
    );
    const { archive, list: made, list_name: listName, worker_memory: workerMemory, ...facts } = packed;
    // A File is the archive on disk, kept as long as the lock; bytes were made in memory.
    if (!(archive instanceof Blob)) kept.release();
    return {
      ...facts,
      blob: new Blob([archive], { type: "application/octet-stream" }),
      name,
      list: made ? new Blob([made], { type: "text/plain" }) : null,
      listName: made ? listName : null,
      workerMemory,
      release: kept.release,
    };
  } catch (failure) {
    kept.release();
    throw failure;
  } finally {
    connection.worker.terminate();
  }
}

// A folder of the origin-private file system for a pack's archive, and the lock
// that keeps it until release() (or until the page goes): { folder, release }.
// Without locks there is no such folder, and the archive is made in memory.
async function keepPackFolder() {
  if (!navigator.locks || !crypto.randomUUID) return { folder: null, release: () => {} };
  const folder = crypto.randomUUID();
  let release;
  const kept = new Promise((resolve) => (release = resolve));
  await new Promise((granted) =>
    navigator.locks.request(lockName(folder), () => {
      granted();
      return kept;
    }),
  );
  return { folder, release };
}
