// Reading ahead for the worker. Every read of the user's File is a call into the
// browser: about a millisecond however small, and about 200 to 300 MB/s however
// large. So the worker reads the archive in windows of up to 8 MiB, a few in flight
// while the library works on the one before, and hands each to the library before
// it needs the bytes; what a window does not hold, the library reads itself.

export const windowBytes = 8 << 20;
// Spans this close together share a window: reading the gap costs less than a read.
const gapBytes = 256 << 10;
const inFlight = 3;

// Windows over `spans` ({start, end}, in the order they will be used): consecutive
// spans share a window while they lie close together (in any order: a table's
// offsets need not grow) and fit in it. A span larger than a window gets none (its
// reads are large enough by themselves), and so does one with nothing to read (at
// or past the file's end): a hostile table may claim entries all over 4 GiB of a
// small file, and a read of nothing still costs a call into the browser. Returns
// the windows ({start, end, first, last}: the spans they serve) and each span's
// window (-1 for none).
export function windowsOf(spans) {
  const windows = [];
  const windowOf = new Array(spans.length).fill(-1);
  let current = null;
  spans.forEach((span, index) => {
    if (span.end <= span.start) return;
    if (span.end - span.start > windowBytes) {
      current = null;
      return;
    }
    const start = current ? Math.min(current.start, span.start) : 0;
    const end = current ? Math.max(current.end, span.end) : 0;
    const joins =
      current &&
      span.start <= current.end + gapBytes &&
      span.end + gapBytes >= current.start &&
      end - start <= windowBytes;
    if (joins) {
      current.start = start;
      current.end = end;
      current.last = index;
    } else {
      current = { start: span.start, end: span.end, first: index, last: index };
      windows.push(current);
    }
    windowOf[index] = windows.length - 1;
  });
  return { windows, windowOf };
}

export class ReadAhead {
  constructor(file, windows) {
    this.file = file;
    this.windows = windows;
    this.reads = new Map();
  }

  // Window `index`'s bytes (a Uint8Array); the next few windows are read meanwhile:
  // those after it, or the first of `next` (the windows to be taken after this one,
  // in order) where the caller knows them.
  async take(index, next = null) {
    const wanted = [index];
    for (const k of next || []) if (wanted.length < inFlight && !wanted.includes(k)) wanted.push(k);
    if (!next) for (let k = index + 1; k < Math.min(index + inFlight, this.windows.length); ++k) wanted.push(k);
    for (const k of this.reads.keys()) if (!wanted.includes(k)) this.reads.delete(k);
    for (const k of wanted) {
      if (!this.reads.has(k)) this.reads.set(k, this.file.slice(this.windows[k].start, this.windows[k].end).arrayBuffer());
    }
    const bytes = new Uint8Array(await this.reads.get(index));
    this.reads.delete(index);
    return bytes;
  }
}
