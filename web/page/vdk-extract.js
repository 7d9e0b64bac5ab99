// Taking entries out of an archive: into a folder (a FileSystemDirectoryHandle) or
// into one zip, as vdk extract does. Where each entry goes, which entries are left
// out and how colliding paths are renamed is the library's plan; this module only
// writes what the plan says, an entry's bytes a piece at a time as the worker makes
// them.
import { Zip } from "./fflate.js";

// vdk extract's errors and notes for a plan, as the library words them.
export function planNotes({ messages }) {
  return {
    errors: messages.filter((message) => message.error).map((message) => message.text),
    notes: messages.filter((message) => !message.error).map((message) => message.text),
  };
}

// The targets that end up in the output: of those sharing one exact path only the
// last, since each is written over the one before it.
function lastAtEachPath(targets) {
  const last = new Map();
  targets.forEach((target, index) => last.set(target.path, index));
  return targets.filter((target, index) => last.get(target.path) === index);
}

// Counts the bytes written for onProgress(done, total).
function progressOf(targets, onProgress) {
  const total = targets.reduce((sum, target) => sum + target.size, 0);
  let done = 0;
  return (n) => {
    done += n;
    if (onProgress) onProgress(done, total);
  };
}

const isAbort = (failure) => failure && failure.name === "AbortError";

async function folderFor(folders, root, components) {
  let folder = root;
  for (let depth = 1; depth < components.length; ++depth) {
    const path = components.slice(0, depth).join("/");
    let known = folders.get(path);
    if (!known) {
      known = folder.getDirectoryHandle(components[depth - 1], { create: true });
      folders.set(path, known);
    }
    folder = await known;
  }
  return folder;
}

async function exists(folder, name) {
  try {
    await folder.getFileHandle(name);
    return true;
  } catch {
    return false;
  }
}

// Files written at once, and the most bytes they hold: a file's handles take the
// browser a few round trips each, which several files in flight share.
const filesInFlight = 8;
const bytesInFlight = 32 << 20;

const stoppedJob = () => new DOMException("Aborted", "AbortError");

// Writes one file of the plan, `pieces` its bytes: through the browser's writable
// stream, which keeps the bytes aside until it is closed, so that a stopped or
// failed file is left as it was (and no empty file where there was none).
// Resolves with null once written, or with what is said of it otherwise.
async function writeFile(root, folders, target, pieces, { advance, stopped }) {
  const name = target.components[target.components.length - 1];
  let folder = null;
  let fresh = false;
  let writable = null;
  try {
    folder = await folderFor(folders, root, target.components);
    fresh = !(await exists(folder, name));
    writable = await (await folder.getFileHandle(name, { create: true })).createWritable();
    for (const piece of pieces) {
      if (stopped()) throw stoppedJob();
      await writable.write(piece);
      advance(piece.length);
    }
    if (stopped()) throw stoppedJob();
    await writable.close();
    return null;
  } catch (failure) {
    if (writable) await writable.abort().catch(() => {});
    if (fresh) await folder.removeEntry(name).catch(() => {});
    return isAbort(failure) ? failure : target.notWritten + (failure.message || failure);
  }
}

// Writes the plan's entries below `root`, each whole or not at all, a few files at
// a time. feed.pieces(entry) gives an entry's bytes (a list of pieces) and is asked
// in table order. Resolves with what was written and vdk's errors for what was not,
// in table order; rejects with an AbortError once stopped() says so (between two
// pieces), when every file in flight is complete or left as it was.
export async function extractInto(root, plan, feed, { onProgress, stopped = () => false } = {}) {
  const { errors, notes } = planNotes(plan);
  const targets = lastAtEachPath(plan.targets);
  const use = { advance: progressOf(targets, onProgress), stopped };
  const folders = new Map();
  const outcomes = new Array(targets.length);
  const running = new Set();
  let held = 0;
  let cut = false;
  for (let i = 0; i < targets.length; ++i) {
    if (stopped()) {
      cut = true;
      break;
    }
    let pieces;
    try {
      pieces = await feed.pieces(targets[i].entry);
    } catch (failure) {
      outcomes[i] = targets[i].notWritten + (failure.message || failure);
      continue;
    }
    const size = pieces.reduce((sum, piece) => sum + piece.length, 0);
    while (running.size && (running.size >= filesInFlight || held + size > bytesInFlight)) await Promise.race(running);
    held += size;
    const job = writeFile(root, folders, targets[i], pieces, use).then((outcome) => {
      outcomes[i] = outcome;
      running.delete(job);
      held -= size;
    });
    running.add(job);
  }
  await Promise.all(running);
  if (cut || outcomes.some(isAbort)) throw stoppedJob();
  const written = [];
  outcomes.forEach((outcome, i) => {
    if (outcome === null) written.push(targets[i].entry);
    else errors.push(outcome);
  });
  return { written, notes, errors };
}

// A stored file of the zip whose bytes a worker decoded, with their CRC-32 worked
// out there. The zip writer takes a file's bytes as pieces of which it only counts
// the length: the entry's pieces go through it as one such piece, which the zip's
// own callback below puts in place, so the page never goes over the bytes.
class DecodedInZip {
  constructor(filename, mtime) {
    Object.assign(this, { filename, mtime, size: 0, crc: 0, compression: 0 });
  }

  put(pieces, crc) {
    this.size = pieces.reduce((sum, piece) => sum + piece.length, 0);
    this.crc = crc | 0;
    this.ondata(null, { length: this.size, pieces }, true);
  }
}

// The zip's pieces are gathered into a Blob every 16 MiB, so that a zip of many small
// files is a few parts, which the browser may keep on disk.
const blobPart = 16 * 1024 * 1024;

// The plan's entries as one zip (stored, as the entries come out), in table order.
// `modified` is the time given to every file in it. feedOf(targets) gives the
// entries' bytes (an EntryFeed).
export async function zipOf(plan, feedOf, { onProgress, modified = new Date() } = {}) {
  const { errors, notes } = planNotes(plan);
  const targets = lastAtEachPath(plan.targets);
  const feed = feedOf(targets);
  const advance = progressOf(targets, onProgress);
  const parts = [];
  let pending = [];
  let pendingSize = 0;
  let failed = null;
  const zip = new Zip((error, piece, final) => {
    if (error) return (failed = error);
    if (piece) {
      if (piece.pieces) pending.push(...piece.pieces);
      else pending.push(piece);
      pendingSize += piece.length;
    }
    if (pendingSize >= blobPart || final) {
      parts.push(new Blob(pending));
      pending = [];
      pendingSize = 0;
    }
  });
  const written = [];
  for (const target of targets) {
    // An entry is in the zip only once its bytes are all there: a failure ends the zip.
    const { pieces, crc } = await feed.entry(target.entry);
    const file = new DecodedInZip(target.path, modified);
    zip.add(file);
    file.put(pieces, crc);
    advance(file.size);
    written.push(target.entry);
  }
  zip.end();
  if (failed) throw failed;
  return { blob: new Blob(parts, { type: "application/zip" }), written, notes, errors };
}
