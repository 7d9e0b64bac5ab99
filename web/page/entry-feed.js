// Entries' bytes for a zip from one or more workers: the entries go in batches (up
// to 8 MiB or 256 entries), dealt to the workers in turn, and a few batches are
// asked for ahead of the one in use, so that the workers decode at once while the
// page puts the zip together.
import { VdkError } from "./vdk-error.js";

const batchBytes = 8 << 20;
const batchEntries = 256;

export class EntryFeed {
  // targets: [{entry, size}] in the order they will be used. Workers are added with
  // use(reader): reader(numbers) asks one worker for a batch and resolves with its
  // zipEntries answer ({ pieces, made: [{ entry, first, end, crc } | { entry, error }] }).
  constructor(targets) {
    this.readers = [];
    this.batches = [];
    this.batchOf = new Map();
    let batch = null;
    for (const target of targets) {
      if (!batch || batch.bytes >= batchBytes || batch.numbers.length >= batchEntries) {
        batch = { numbers: [], bytes: 0, answer: null };
        this.batches.push(batch);
      }
      batch.numbers.push(target.entry);
      batch.bytes += target.size;
      this.batchOf.set(target.entry, this.batches.length - 1);
    }
  }

  use(reader) {
    this.readers.push(reader);
  }

  ask(index) {
    const batch = this.batches[index];
    if (!batch || batch.answer) return;
    batch.answer = this.readers[index % this.readers.length](batch.numbers).then(({ pieces, made }) =>
      new Map(made.map((item) => [item.entry, item.error ? item : { pieces: pieces.slice(item.first, item.end), crc: item.crc }])));
    batch.answer.catch(() => {}); // told when the entry is asked for
  }

  // The entry's bytes ({ pieces: [Uint8Array], crc }: the pieces and their CRC-32);
  // throws the entry's failure, or the job's.
  async entry(number) {
    const index = this.batchOf.get(number);
    for (let ahead = 0; ahead <= 2 * this.readers.length; ++ahead) this.ask(index + ahead);
    const got = (await this.batches[index].answer).get(number);
    if (!got) throw new VdkError({ kind: "Error", message: "entry " + number + " was not read" });
    if (got.error) throw new VdkError(got.error);
    return got;
  }
}
