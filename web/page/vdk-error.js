// The library's failures as vdk.js rejects with them.
export class VdkError extends Error {
  constructor({ kind, message, notes }) {
    super(message);
    this.name = "VdkError";
    this.kind = kind; // the library's failure kind, as vdk's messages name it
    if (notes) this.notes = notes; // what the library noted before it failed (pack)
  }
}
