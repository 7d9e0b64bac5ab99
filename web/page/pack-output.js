// Where the worker's packing writes: files in the browser's origin-private file
// system, written and read through synchronous access handles as the library
// writes them, so that an archive is never held in the worker's memory. The
// library sees an ordinary folder; each file created in it takes one of a few
// files opened beforehand (a handle can only be opened by waiting, and the
// library cannot wait). Beyond those, a file is held in memory as before.
//
// Each pack has a folder of its own under "quarrow-packs", kept while the page
// holds the Web Lock named lockName(folder): the page keeps it as long as it
// offers the archive, and the browser lets it go with the page. A pack removes
// the folders that nobody holds.

const packsFolder = "quarrow-packs";
export const lockName = (folder) => "quarrow-pack:" + folder;

// The error numbers the library reads: no space, and any other failure.
const noSpace = 51;
const ioFailure = 29;

// Whether this browser can give the worker such files.
export const canWriteOut = () =>
  typeof navigator !== "undefined" && !!navigator.storage && !!navigator.storage.getDirectory &&
  typeof FileSystemFileHandle !== "undefined" && "createSyncAccessHandle" in FileSystemFileHandle.prototype;

async function removeUnheld(packs) {
  const held = new Set(((await navigator.locks.query()).held || []).map((lock) => lock.name));
  for await (const [name] of packs.entries()) {
    if (!held.has(lockName(name))) await packs.removeEntry(name, { recursive: true }).catch(() => {});
  }
}

// Opens `count` files in the pack's folder `folder`, after removing what earlier
// packs left and no page holds.
export async function openPlaces(folder, count) {
  const root = await navigator.storage.getDirectory();
  const packs = await root.getDirectoryHandle(packsFolder, { create: true });
  await removeUnheld(packs);
  const own = await packs.getDirectoryHandle(folder, { create: true });
  const places = [];
  try {
    for (let i = 0; i < count; ++i) {
      const file = await own.getFileHandle("file-" + i, { create: true });
      places.push({ file, access: await file.createSyncAccessHandle(), node: null });
    }
  } catch (failure) {
    closePlaces(places);
    throw failure;
  }
  return places;
}

export function closePlaces(places) {
  for (const place of places) {
    if (!place.access) continue;
    place.access.close();
    place.access = null;
  }
}

function failureOf(error) {
  return error && error.name === "QuotaExceededError" ? noSpace : ioFailure;
}

// Mounts a memory folder at `path` whose regular files are kept in `places`.
export function mountPlaces(Module, path, places) {
  const { FS } = Module;
  const memory = FS.filesystems.MEMFS;
  const root = FS.mount(memory, {}, path);
  const errno = (code) => new FS.ErrnoError(code);
  const access = (node, use) => {
    try {
      return use(node.place.access);
    } catch (error) {
      throw errno(failureOf(error));
    }
  };
  const streamOps = {
    ...memory.stream_ops,
    read(stream, buffer, offset, length, position) {
      const node = stream.node;
      const n = Math.max(0, Math.min(length, node.usedBytes - position));
      if (n === 0) return 0;
      return access(node, (file) => file.read(buffer.subarray(offset, offset + n), { at: position }));
    },
    write(stream, buffer, offset, length, position) {
      const node = stream.node;
      if (length === 0) return 0;
      const put = access(node, (file) => file.write(buffer.subarray(offset, offset + length), { at: position }));
      node.usedBytes = Math.max(node.usedBytes, position + put);
      node.timestamp = Date.now();
      return put;
    },
  };
  const take = (node) => {
    const place = places.find((candidate) => !candidate.node);
    if (!place) return; // held in memory, as any other file there
    access({ place }, (file) => file.truncate(0));
    place.node = node;
    node.place = place;
    node.node_ops = {
      ...node.node_ops,
      setattr(target, attr) {
        if (attr.mode !== undefined) target.mode = attr.mode;
        if (attr.timestamp !== undefined) target.timestamp = attr.timestamp;
        if (attr.size !== undefined) {
          access(target, (file) => file.truncate(attr.size));
          target.usedBytes = attr.size;
        }
      },
    };
    node.stream_ops = streamOps;
  };
  const give = (node) => {
    if (!node || !node.place) return;
    access(node, (file) => file.truncate(0));
    node.place.node = null;
    node.place = null;
  };
  root.node_ops = {
    ...root.node_ops,
    mknod(parent, name, mode, dev) {
      const node = memory.node_ops.mknod(parent, name, mode, dev);
      if (FS.isFile(mode)) take(node);
      return node;
    },
    unlink(parent, name) {
      const node = parent.contents[name];
      memory.node_ops.unlink(parent, name);
      give(node);
    },
    rename(node, folder, name) {
      const replaced = folder.contents[name];
      memory.node_ops.rename(node, folder, name);
      if (replaced !== node) give(replaced);
    },
  };
}

// The file written at `path` (below a mountPlaces folder) as a File on disk, once
// every place is closed; null when it was held in memory.
export async function fileAt(Module, path, places) {
  const node = Module.FS.lookupPath(path).node;
  const place = node.place;
  if (place) place.access.flush();
  closePlaces(places);
  return place ? place.file.getFile() : null;
}
