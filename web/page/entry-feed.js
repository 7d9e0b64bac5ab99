// Entries' bytes from the worker for a job over many entries (a zip, an
// extraction): a batch of entries to a request, and the next batch asked for while
// this one is used, so that a job makes one request per few megabytes rather than
// one per entry, and holds at most two batches at a time.

const batchBytes = 8 << 20;
const batchEntries = 256;

export class EntryFeed {
  // request(numbers, onChunk(entry, chunk), onEnd(entry, error)) asks the worker for
  // the entries' bytes and resolves once all have come; targets: [{entry, size}] in
  // the order they will be used.
  constructor(request, targets) {
    this.request = request;
    this.batches = [];
    this.batchOf = new Map();
    let batch = null;
    for (const target of targets) {
      if (!batch || batch.bytes >= batchBytes || batch.numbers.length >= batchEntries) {
        batch = { numbers: [], bytes: 0, asked: false };
        this.batches.push(batch);
      }
      batch.numbers.push(target.entry);
      batch.bytes += target.size;
      this.batchOf.set(target.entry, this.batches.length - 1);
    }
    this.entries = new Map(); // entry -> { chunks, ended, error, wake }
    this.failure = null;
  }

  stateOf(entry) {
    let state = this.entries.get(entry);
    if (!state) {
      state = { chunks: [], ended: false, error: null, wake: null };
      this.entries.set(entry, state);
    }
    return state;
  }

  notify(state) {
    if (state.wake) state.wake();
    state.wake = null;
  }

  ask(index) {
    const batch = this.batches[index];
    if (!batch || batch.asked) return;
    batch.asked = true;
    const onChunk = (entry, chunk) => {
      const state = this.stateOf(entry);
      state.chunks.push(chunk);
      this.notify(state);
    };
    const onEnd = (entry, error) => {
      const state = this.stateOf(entry);
      state.ended = true;
      state.error = error;
      this.notify(state);
    };
    this.request(batch.numbers, onChunk, onEnd).catch((failure) => {
      // Every waiting entry has a state: each learns of the failure.
      this.failure = failure;
      for (const state of this.entries.values()) this.notify(state);
    });
  }

  // The entry's bytes, a piece at a time; throws the entry's failure, or the job's.
  async *chunks(entry) {
    const index = this.batchOf.get(entry);
    this.ask(index);
    this.ask(index + 1);
    const state = this.stateOf(entry);
    for (;;) {
      while (state.chunks.length) yield state.chunks.shift();
      if (this.failure) throw this.failure;
      if (state.ended) break;
      await new Promise((resolve) => (state.wake = resolve));
    }
    this.entries.delete(entry);
    if (state.error) throw state.error;
  }
}
