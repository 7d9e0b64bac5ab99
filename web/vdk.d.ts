// Types of vdk.js: Valdrekka's data archives in the browser, read in place from
// the user's File by the quarrow library in WebAssembly, in a worker.

/** The library's failure, in vdk's words. */
export class VdkError extends Error {
  readonly name: "VdkError";
  /** The library's failure kind, as vdk's messages name it ("EFOpenError", "EPackError", ...). */
  readonly kind: string;
  /** What the library noted before it failed (pack). */
  readonly notes?: string[];
}

export type Edition = "demo" | "pc-shareware" | "pc-retail" | "mac-shareware" | "mac-retail";

/** What `vdk info --format json` tells of the archive. */
export interface ArchiveInfo {
  edition: Edition;
  /** "PC retail", "Mac shareware", ... */
  edition_name: string;
  layout_known: boolean;
  archive_size: number;
  /** Entries in the table, absent ones too. */
  entries: number;
  /** Present entries. */
  files: number;
  absent: number;
  /** Bytes the present entries extract to. */
  size: number;
  packed: number;
  /** Lines of the name list, or null without one. */
  name_list_lines: number | null;
  /** How the list's lines meet the table, where they do not ("names from Retail.txt (5 lines for 7 entries: ...)"). */
  name_list_note: string | null;
}

export type Flag = "unsafe" | "unwritable" | "truncated" | "overlaps" | "dup";

/** An entry, with the fields of `vdk list --format json` (method "absent" only from absentEntries). */
export interface EntryRow {
  entry: number;
  /** Its path, "/" between folders (U+FFFD for bytes that are no UTF-8: see name_hex). */
  name: string;
  /** The path's bytes in hex, where they are no UTF-8. */
  name_hex?: string;
  size: number;
  packed: number;
  method: "stored" | "lz" | "absent";
  offset: number;
  flags: Flag[];
}

/** A problem that vdk test reports. */
export interface Problem {
  entry: number;
  name: string;
  /** "truncated", "shortfall", "excess", "overlaps", "unsafe", ... */
  kind: string;
  detail: string;
}

export interface JobOptions {
  /** Aborting ends the worker's job at once (the next call opens the archive again). */
  signal?: AbortSignal;
  /** done and total: entries for test, bytes for extract, zip and pack. */
  onProgress?: (done: number, total: number) => void;
}

export type Collisions = "warn" | "rename";

export interface ExtractResult {
  /** The entries written, by number. */
  written: number[];
  /** vdk extract's notes and errors. */
  notes: string[];
  errors: string[];
}

export interface ZipResult extends ExtractResult {
  blob: Blob;
}

export interface OpenOptions {
  /** The name list (Demo.txt, Retail.txt); without one, entries are named by number. */
  names?: Blob | null;
  /** The list's character set, as vdk's --name-encoding: "", "UTF-8", "CP1252", "MACINTOSH", "SHIFT_JIS". */
  nameEncoding?: string;
  /**
   * Told the present entries from the table and the name list alone, before their
   * heads are read for the rest (not for Mac shareware, whose names need them).
   */
  onNames?: (rows: { entry: number; name: string; offset: number }[]) => void;
}

export class VdkArchive {
  info(): ArchiveInfo;
  entries(): EntryRow[];
  /** The absent entries as `vdk list --all` lists them, the first `most` (100,000 by default), and how many there are. */
  absentEntries(options?: { most?: number }): Promise<{ rows: EntryRow[]; total: number }>;
  /** The entry's bytes, exactly as quarrow writes them; with `length`, only its first `length` bytes. */
  read(entry: number, options?: { length?: number; signal?: AbortSignal }): Promise<Uint8Array>;
  /** The entry's bytes as a stream of pieces of up to 1 MiB. */
  readStream(entry: number, options?: { signal?: AbortSignal }): ReadableStream<Uint8Array>;
  /** vdk extract of the entries (null: every present one) into a folder. */
  extract(
    selection: number[] | null,
    options: { folder: FileSystemDirectoryHandle; collisions?: Collisions } & JobOptions,
  ): Promise<ExtractResult>;
  /** The entries (null: every present one) as one zip, safe relative paths only. */
  zip(selection: number[] | null, options?: { collisions?: Collisions } & JobOptions): Promise<ZipResult>;
  /** vdk test's problems, in table order. */
  test(options?: JobOptions): Promise<Problem[]>;
  /** vdk test's problems of one entry. */
  problemsOf(entry: number, options?: { signal?: AbortSignal }): Promise<Problem[]>;
  /** The entry numbers that vdk's select argument takes: a path pattern, "#N" or "#N-M". */
  select(pattern: string, options?: { caseSensitive?: boolean }): Promise<number[]>;
  /** The bytes of WebAssembly memory the worker holds (the most it has held). */
  workerMemory(): Promise<number>;
  /** Ends the archive's worker. */
  close(): void;
}

/** Opens an archive; rejects with a VdkError for a file that is no archive of a known edition. */
export function open(file: Blob & { name?: string }, options?: OpenOptions): Promise<VdkArchive>;

export interface PackOptions extends JobOptions {
  edition?: Exclude<Edition, "mac-retail">;
  /** The name list; without one a list of every file is made (demo and PC) and given back. */
  list?: Blob | null;
  nameEncoding?: string;
  level?: "store" | "fastest" | "fast" | "best";
  /** The archive's file name (default: the folder's name and .vdk). */
  name?: string;
  folderName?: string;
}

export interface PackResult {
  /** The archive: written out as it was made, into the browser's own storage where it can be. */
  blob: Blob;
  name: string;
  /** The list made for the archive, or null. */
  list: Blob | null;
  listName: string | null;
  /** vdk pack's notes. */
  notes: string[];
  entries: number;
  present: number;
  unpacked: number;
  archive_bytes: number;
  /** The most bytes the worker held while it packed. */
  workerMemory: number;
  /** Lets the browser remove the archive from its storage once the blob is no longer needed. */
  release(): void;
}

/** vdk pack of a folder's files (a folder input's files, or { path, file } pairs). */
export function pack(files: Iterable<File | { path: string; file: Blob }>, options?: PackOptions): Promise<PackResult>;

/**
 * Where the worker script and vdk_core.wasm are, for bundlers that move them
 * (null: beside vdk.js, the default).
 */
export function configure(places: { workerUrl?: string | URL | null; wasmUrl?: string | URL | null }): void;
