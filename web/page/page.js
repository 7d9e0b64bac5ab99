// The page: it draws what vdk.js answers and nothing more; the format's work is the
// worker's.
import * as vdk from "./vdk.js";
import { FolderTree, isBelow } from "./folder-tree.js";

window.vdk = vdk; // for the browser's console

const rowHeight = 24;
const element = (id) => document.getElementById(id);
// all: every present entry; rows: those the table shows (the filter's and the folder's,
// in the chosen order); taken: the filter's entry numbers (null for no filter).
const state = {
  archive: null, all: [], rows: [], selected: -1, job: null,
  taken: null, folder: "", sort: { key: "entry", descending: false },
};
const folders = new FolderTree(element("folders"), (path) => {
  state.folder = path;
  updateView();
});

function status(text) {
  element("status").textContent = text;
}

function failureText(failure) {
  return failure instanceof vdk.VdkError ? failure.message : "Something went wrong: " + failure;
}

function isNameList(file) {
  return /\.txt$/i.test(file.name);
}

async function openFiles(files) {
  const list = Array.from(files);
  const archiveFile = list.find((file) => !isNameList(file));
  if (!archiveFile) return status("Choose an archive (and its name list beside it).");
  const names =
    list.find((file) => /^(demo|retail)\.txt$/i.test(file.name)) || list.find((file) => isNameList(file)) || null;
  if (state.archive) state.archive.close();
  state.archive = null;
  state.all = state.rows = [];
  state.selected = -1;
  folders.show([]);
  drawRows();
  element("problems").hidden = element("report").hidden = true;
  state.archiveName = archiveFile.name;
  enableButtons();
  status("Opening " + archiveFile.name + " ...");
  try {
    state.archive = await vdk.open(archiveFile, { names, nameEncoding: element("encoding").value });
  } catch (failure) {
    return status(failureText(failure));
  }
  state.all = state.rows = state.archive.entries();
  state.taken = null;
  state.folder = "";
  folders.show(state.all);
  element("filter").disabled = false;
  element("filter").value = "";
  element("matched").textContent = "";
  const info = state.archive.info();
  const named =
    info.name_list_lines === null
      ? info.edition === "mac-shareware"
        ? ""
        : " No name list: entries are named by number."
      : " Names from " + names.name + " (" + info.name_list_lines + " lines).";
  status(
    info.edition_name + " archive: " + info.entries + " entries, " + info.files + " files, " + info.size +
      " bytes (" + info.packed + " packed)." + named,
  );
  enableButtons();
  drawRows();
}

// Only the rows in view are drawn, so that 100,000 entries scroll as smoothly as ten.
function drawRows() {
  const table = element("table");
  const rows = element("rows");
  table.setAttribute("aria-rowcount", String(state.rows.length));
  rows.style.height = state.rows.length * rowHeight + "px";
  const first = Math.max(0, Math.floor(table.scrollTop / rowHeight) - 5);
  const last = Math.min(state.rows.length, first + Math.ceil(table.clientHeight / rowHeight) + 10);
  const fragment = document.createDocumentFragment();
  for (let i = first; i < last; ++i) {
    const entry = state.rows[i];
    const row = document.createElement("div");
    row.className = "row" + (i === state.selected ? " selected" : "");
    row.setAttribute("role", "row");
    row.setAttribute("aria-rowindex", String(i + 2));
    row.setAttribute("aria-selected", String(i === state.selected));
    row.style.top = i * rowHeight + "px";
    row.dataset.index = String(i);
    for (const text of ["#" + entry.entry, entry.method, entry.packed, entry.size, entry.flags.join(","), entry.name]) {
      const cell = document.createElement("span");
      cell.setAttribute("role", "gridcell");
      cell.textContent = String(text);
      row.append(cell);
    }
    fragment.append(row);
  }
  rows.replaceChildren(fragment);
}

function select(index) {
  const changed = index !== state.selected;
  state.selected = index;
  enableButtons();
  drawRows();
  if (changed) preview(index < 0 ? null : state.rows[index]);
}

// What the browser can show by itself, told by the entry's first bytes, not its name.
const media = [
  { type: "image/png", bytes: [0x89, 0x50, 0x4e, 0x47] },
  { type: "image/jpeg", bytes: [0xff, 0xd8, 0xff] },
  { type: "image/gif", text: "GIF8" },
  { type: "image/bmp", text: "BM" },
  { type: "audio/wav", text: "RIFF", at8: "WAVE" },
  { type: "audio/ogg", text: "OggS" },
  { type: "audio/flac", text: "fLaC" },
  { type: "audio/mpeg", text: "ID3" },
];
const textAt = (bytes, at, text) => Array.from(text).every((c, i) => bytes[at + i] === c.charCodeAt(0));
function mediaType(bytes) {
  for (const kind of media) {
    const starts = kind.bytes ? kind.bytes.every((b, i) => bytes[i] === b) : textAt(bytes, 0, kind.text);
    if (starts && (!kind.at8 || textAt(bytes, 8, kind.at8))) return kind.type;
  }
  return null;
}
function looksLikeText(bytes) {
  return bytes.every((b) => b >= 0x20 || b === 0x09 || b === 0x0a || b === 0x0d || b === 0x0c || b === 0x1b);
}
const decoderLabels = { "": "utf-8", "UTF-8": "utf-8", CP1252: "windows-1252", MACINTOSH: "macintosh", SHIFT_JIS: "shift_jis" };

function hexView(bytes) {
  const lines = [];
  for (let at = 0; at < bytes.length; at += 16) {
    const row = bytes.subarray(at, at + 16);
    const hex = Array.from(row, (b) => b.toString(16).padStart(2, "0")).join(" ");
    const shown = Array.from(row, (b) => (b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : ".")).join("");
    lines.push(at.toString(16).padStart(8, "0") + "  " + hex.padEnd(47) + "  " + shown);
  }
  return lines.join("\n");
}

const previewText = 64 * 1024;
const previewHex = 4096;
// An image or a sound is read whole to be shown; past this size it is shown in hex
// instead, and the download button takes it out.
const previewWhole = 32 * 1024 * 1024;
let previewing = 0;
// A preview reads only what it shows: the first 64 KiB of text, 4 KiB in hex, and
// an image or a sound whole, for the browser's own element.
async function preview(entry) {
  const token = ++previewing;
  const section = element("preview");
  const body = element("preview-body");
  if (state.previewUrl) URL.revokeObjectURL(state.previewUrl);
  state.previewUrl = null;
  if (!entry || !state.archive) {
    section.hidden = true;
    return;
  }
  try {
    const start = await state.archive.read(entry.entry, { length: previewText });
    if (token !== previewing) return;
    const type = entry.size <= previewWhole ? mediaType(start) : null;
    let shown;
    if (type) {
      const whole = start.length < entry.size ? await state.archive.read(entry.entry) : start;
      if (token !== previewing) return;
      state.previewUrl = URL.createObjectURL(new Blob([whole], { type }));
      shown = document.createElement(type.startsWith("image/") ? "img" : "audio");
      shown.src = state.previewUrl;
      if (shown.tagName === "AUDIO") shown.controls = true;
      else shown.alt = entry.name;
    } else {
      shown = document.createElement("pre");
      const text = looksLikeText(start.subarray(0, previewHex));
      shown.className = text ? "text" : "hex";
      shown.textContent = text
        ? new TextDecoder(decoderLabels[element("encoding").value] || "utf-8").decode(start)
        : hexView(start.subarray(0, previewHex));
    }
    const read = shown.className === "hex" ? Math.min(previewHex, start.length) : start.length;
    const part = !type && read < entry.size ? " (the first " + read + " bytes)" : "";
    element("preview-title").textContent = "#" + entry.entry + " " + entry.name + ", " + entry.size + " bytes" + part;
    body.replaceChildren(shown);
    section.hidden = false;
  } catch (failure) {
    if (token !== previewing) return;
    body.replaceChildren(document.createTextNode(failureText(failure)));
    section.hidden = false;
  }
}

const jobButtons = ["check", "download", "zip", "extract", "pack"];
function enableButtons() {
  const idle = !state.job && !!state.archive;
  element("check").disabled = !idle;
  element("zip").disabled = element("extract").disabled = !idle || state.rows.length === 0;
  element("download").disabled = !idle || state.selected < 0;
  element("pack").disabled = !!state.job || element("pack-folder").files.length === 0;
}

// A long job: progress shown, Stop enabled, the others not.
async function run(job) {
  const controller = new AbortController();
  state.job = controller;
  element("stop").disabled = false;
  for (const id of jobButtons) element(id).disabled = true;
  const progress = element("progress");
  progress.hidden = false;
  progress.value = 0;
  const onProgress = (done, total) => {
    progress.max = total || 1;
    progress.value = done;
  };
  try {
    await job(controller.signal, onProgress);
  } catch (failure) {
    status(failure.name === "AbortError" ? "Stopped." : failureText(failure));
  } finally {
    state.job = null;
    progress.hidden = true;
    element("stop").disabled = true;
    enableButtons();
  }
}

async function check() {
  await run(async (signal, onProgress) => {
    const problems = await state.archive.test({ signal, onProgress });
    const list = element("problem-list");
    list.replaceChildren(
      ...problems.map((problem) => {
        const item = document.createElement("li");
        item.textContent = "#" + problem.entry + " " + problem.name + ": " + problem.kind + ": " + problem.detail;
        return item;
      }),
    );
    element("problems").hidden = problems.length === 0;
    const damaged = new Set(problems.map((problem) => problem.entry)).size;
    status(
      state.rows.length + " entries tested, " + damaged + " damaged" + (damaged ? ": the problems are listed below." : "."),
    );
  });
}

// A job's notes and errors, in vdk extract's words.
function report(lines) {
  element("report-list").replaceChildren(
    ...lines.map((line) => {
      const item = document.createElement("li");
      item.textContent = line;
      return item;
    }),
  );
  element("report").hidden = lines.length === 0;
}

function saveBlob(blob, name) {
  const link = downloadLink(blob, name);
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

const listed = () => state.rows.map((row) => row.entry);
const archiveStem = () => state.archiveName.replace(/\.[^.]*$/, "") || "archive";
const written = (result, where = "") =>
  result.written.length + " of " + state.rows.length + " entries written" + where +
  (result.errors.length ? ", " + result.errors.length + " not: see the report." : ".");

async function zip() {
  await run(async (signal, onProgress) => {
    status("Writing the zip ...");
    const collisions = element("collisions").value;
    const result = await state.archive.zip(listed(), { collisions, signal, onProgress });
    report([...result.errors, ...result.notes]);
    saveBlob(result.blob, archiveStem() + ".zip");
    status(written(result));
  });
}

// The folder the user picks; a test hands the page another one in its place.
async function pickFolder() {
  if (window.vdkPickFolder) return window.vdkPickFolder();
  if (!window.showDirectoryPicker) throw new Error("this browser cannot write into a folder: take the zip instead");
  return window.showDirectoryPicker({ mode: "readwrite" });
}

async function extract() {
  let folder;
  try {
    folder = await pickFolder();
  } catch (failure) {
    if (failure.name !== "AbortError") status(failureText(failure));
    return;
  }
  await run(async (signal, onProgress) => {
    status("Extracting into " + folder.name + " ...");
    const collisions = element("collisions").value;
    const result = await state.archive.extract(listed(), { folder, collisions, signal, onProgress });
    report([...result.errors, ...result.notes]);
    status(written(result, " into " + folder.name));
  });
}

function downloadLink(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.textContent = "Download " + name;
  return link;
}

// vdk pack of the chosen folder; the archive (and the list made for it) are offered
// as downloads.
async function packFolder() {
  const files = Array.from(element("pack-folder").files);
  const list = element("pack-list").files[0] || null;
  for (const link of element("packed").querySelectorAll("a")) URL.revokeObjectURL(link.href);
  element("packed").replaceChildren();
  await run(async (signal, onProgress) => {
    status("Packing " + files.length + " files ...");
    const total = files.reduce((sum, file) => sum + file.size, 0);
    const result = await vdk.pack(files, {
      edition: element("pack-edition").value,
      level: element("pack-level").value,
      list,
      nameEncoding: element("encoding").value,
      signal,
      onProgress: (bytes) => onProgress(bytes, total),
    });
    report(result.notes);
    const links = [downloadLink(result.blob, result.name)];
    if (result.list) links.push(document.createTextNode(" "), downloadLink(result.list, result.listName));
    element("packed").replaceChildren(...links);
    links[0].click();
    status(
      result.name + ": " + result.entries + " entries, " + result.present + " files, " + result.unpacked +
        " bytes packed into " + result.archive_bytes + " bytes" +
        (result.list ? "; " + result.listName + ", the name list made for it, names its entries." : "."),
    );
  });
}

async function download() {
  const entry = state.rows[state.selected];
  await run(async (signal) => {
    const bytes = await state.archive.read(entry.entry, { signal });
    saveBlob(new Blob([bytes]), entry.name.split("/").pop() || "entry" + entry.entry);
  });
}

// The table shows the entries that vdk's select argument takes.
async function filter() {
  const pattern = element("filter").value.trim();
  state.filterFailure = "";
  if (!pattern) state.taken = null;
  else {
    try {
      state.taken = new Set(await state.archive.select(pattern));
    } catch (failure) {
      state.taken = new Set();
      state.filterFailure = failureText(failure);
    }
  }
  updateView();
}

// The order of each column: numbers as numbers, texts by their characters; rows that
// tie stay in entry order.
const sortKeys = {
  entry: (row) => row.entry,
  method: (row) => row.method,
  packed: (row) => row.packed,
  size: (row) => row.size,
  flags: (row) => row.flags.join(","),
  path: (row) => row.name,
};

function updateView() {
  const rows = state.all.filter((row) => (!state.taken || state.taken.has(row.entry)) && isBelow(row.name, state.folder));
  const { key, descending } = state.sort;
  if (key !== "entry" || descending) {
    const of = sortKeys[key];
    const direction = descending ? -1 : 1;
    rows.sort((a, b) => {
      const x = of(a);
      const y = of(b);
      return (x < y ? -1 : x > y ? 1 : 0) * direction || a.entry - b.entry;
    });
  }
  state.rows = rows;
  element("matched").textContent =
    state.filterFailure || (state.taken || state.folder ? rows.length + " of " + state.all.length + " entries" : "");
  for (const header of document.querySelectorAll("#table [role=columnheader]")) {
    const sorted = header.dataset.sort === key;
    header.setAttribute("aria-sort", sorted ? (descending ? "descending" : "ascending") : "none");
  }
  element("table").scrollTop = 0;
  select(-1);
}

function sortBy(key) {
  state.sort = { key, descending: state.sort.key === key && !state.sort.descending };
  updateView();
}

let filtering = null;
element("filter").addEventListener("input", () => {
  clearTimeout(filtering);
  filtering = setTimeout(filter, 150);
});
element("files").addEventListener("change", (event) => openFiles(event.target.files));
element("encoding").addEventListener("change", () => {
  const files = element("files").files;
  if (files.length) openFiles(files);
});
const drop = element("drop");
drop.addEventListener("dragover", (event) => {
  event.preventDefault();
  drop.classList.add("over");
});
drop.addEventListener("dragleave", () => drop.classList.remove("over"));
drop.addEventListener("drop", (event) => {
  event.preventDefault();
  drop.classList.remove("over");
  openFiles(event.dataTransfer.files);
});
element("table").addEventListener("scroll", drawRows);
window.addEventListener("resize", drawRows);
element("rows").addEventListener("click", (event) => {
  const row = event.target.closest(".row");
  if (row) select(Number(row.dataset.index));
});
element("table").addEventListener("keydown", (event) => {
  if (!state.rows.length) return;
  if (event.key === "ArrowDown") select(Math.min(state.rows.length - 1, state.selected + 1));
  else if (event.key === "ArrowUp") select(Math.max(0, state.selected - 1));
  else return;
  event.preventDefault();
});
element("check").addEventListener("click", check);
for (const header of document.querySelectorAll("#table [role=columnheader]"))
  header.querySelector("button").addEventListener("click", () => sortBy(header.dataset.sort));
element("download").addEventListener("click", download);
element("zip").addEventListener("click", zip);
element("pack").addEventListener("click", packFolder);
element("pack-folder").addEventListener("change", enableButtons);
element("extract").addEventListener("click", extract);
element("stop").addEventListener("click", () => state.job && state.job.abort());
window.addEventListener("error", (event) => status("Something went wrong: " + event.message));
window.addEventListener("unhandledrejection", (event) => status(failureText(event.reason)));
