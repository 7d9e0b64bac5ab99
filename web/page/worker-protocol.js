// The messages between vdk.js (the page's side) and vdk-worker.js (the library's
// side), in one place. The page sends requests; for each the worker posts any
// number of progress, chunk and names messages, then exactly one result or error.
//
//   request  { id, op, args }                  op: one of ops
//   stop     { stop: id }                      ends the job `id` where it stands (extract):
//                                              answered by its error of kind "AbortError"
//   progress { id, progress: [done, total] }   a long job's advance
//   chunk    { id, chunk }                     an entry's next piece (a Uint8Array, transferred)
//   names    { id, names }                     open's first answer, before the entries' heads are
//                                              read: [{ entry, name, offset }] of the present
//                                              entries, from the table and the name list alone
//   result   { id, result }                    the answer
//   error    { id, error: { kind, message } }  the library's failure kind and message (and
//                                              notes, where it has them)

export const ops = ["open", "info", "memory", "entries", "select", "read", "readChunks", "plan", "extract", "reader", "zipEntries", "pack", "test", "testEntry", "absent"];

export const request = (id, op, args) => ({ id, op, args });
export const stop = (id) => ({ stop: id });
export const progress = (id, done, total) => ({ id, progress: [done, total] });
export const chunk = (id, bytes) => ({ id, chunk: bytes });
export const names = (id, rows) => ({ id, names: rows });
export const result = (id, value) => ({ id, result: value });
export const failure = (id, error) => ({ id, error });

// Which of the messages above `message` is.
export function kindOf(message) {
  if (message.chunk) return "chunk";
  if (message.progress) return "progress";
  if (message.names) return "names";
  if (message.error) return "error";
  return "result";
}
