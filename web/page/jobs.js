// The page's long jobs (check, zip, extract, pack, download): progress shown, Stop
// enabled, the others not; what each says comes from vdk.js in vdk's words.
import * as vdk from "./vdk.js";
import { element, failureText, formatCount, formatSize, state, status } from "./page-state.js";

const jobButtons = ["check", "download", "zip", "extract", "pack"];
export function enableButtons() {
  const idle = !state.job && !!state.archive;
  element("check").disabled = !idle;
  element("zip").disabled = element("extract").disabled = !idle || state.rows.length === 0;
  element("download").disabled = !idle || state.selected < 0;
  element("pack").disabled = !!state.job || element("pack-folder").files.length === 0;
}

// "about 5 s left", from how long the part done took.
function timeLeft(started, done, total) {
  const elapsed = (performance.now() - started) / 1000;
  if (done <= 0 || elapsed < 0.5) return "";
  const left = (elapsed * (total - done)) / done;
  return left < 1 ? ", under a second left" : ", about " + formatCount(Math.ceil(left)) + " s left";
}

// A long job: progress shown beside the buttons (what is being done, how far, the
// time left), Stop enabled, the other jobs not. `doing` names it, `unit` says what
// its progress counts ("entries" or "bytes").
async function run(job, { doing, unit }) {
  const controller = new AbortController();
  state.job = controller;
  element("stop").disabled = false;
  for (const id of jobButtons) element(id).disabled = true;
  const progress = element("progress");
  const told = element("progress-text");
  progress.hidden = false;
  progress.value = 0;
  told.textContent = doing + " ...";
  const started = performance.now();
  const amount = (n) => (unit === "bytes" ? formatSize(n) : formatCount(n) + " " + unit);
  const onProgress = (done, total) => {
    progress.max = total || 1;
    progress.value = done;
    told.textContent = doing + ": " + amount(done) + " of " + amount(total) + timeLeft(started, done, total);
  };
  try {
    await job(controller.signal, onProgress);
  } catch (failure) {
    status(failure.name === "AbortError" ? "Stopped." : failureText(failure));
  } finally {
    state.job = null;
    progress.hidden = true;
    told.textContent = "";
    element("stop").disabled = true;
    enableButtons();
  }
}

export async function check() {
  await run(async (signal, onProgress) => {
    const problems = await state.archive.test({ signal, onProgress });
    state.problems = problems;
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
  }, { doing: "Checking", unit: "entries" });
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

export async function zip() {
  await run(async (signal, onProgress) => {
    status("Writing the zip ...");
    const collisions = element("collisions").value;
    const result = await state.archive.zip(listed(), { collisions, signal, onProgress });
    report([...result.errors, ...result.notes]);
    saveBlob(result.blob, archiveStem() + ".zip");
    status(written(result));
  }, { doing: "Writing the zip", unit: "bytes" });
}

// The folder the user picks; a test hands the page another one in its place.
async function pickFolder() {
  if (window.vdkPickFolder) return window.vdkPickFolder();
  if (!window.showDirectoryPicker) throw new Error("this browser cannot write into a folder: take the zip instead");
  return window.showDirectoryPicker({ mode: "readwrite" });
}

export async function extract() {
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
  }, { doing: "Extracting into " + folder.name, unit: "bytes" });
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
export async function packFolder() {
  const files = Array.from(element("pack-folder").files);
  const list = element("pack-list").files[0] || null;
  for (const link of element("packed").querySelectorAll("a")) URL.revokeObjectURL(link.href);
  element("packed").replaceChildren();
  // The archive offered before is offered no more: the browser may remove it.
  if (state.releasePacked) state.releasePacked();
  state.releasePacked = null;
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
    state.releasePacked = result.release;
    const links = [downloadLink(result.blob, result.name)];
    if (result.list) links.push(document.createTextNode(" "), downloadLink(result.list, result.listName));
    element("packed").replaceChildren(...links);
    links[0].click();
    status(
      result.name + ": " + result.entries + " entries, " + result.present + " files, " + result.unpacked +
        " bytes packed into " + result.archive_bytes + " bytes" +
        (result.list ? "; " + result.listName + ", the name list made for it, names its entries." : "."),
    );
  }, { doing: "Packing", unit: "bytes" });
}

export async function download() {
  const entry = state.rows[state.selected];
  await run(async (signal) => {
    const bytes = await state.archive.read(entry.entry, { signal });
    saveBlob(new Blob([bytes]), entry.name.split("/").pop() || "entry" + entry.entry);
  }, { doing: "Reading #" + entry.entry, unit: "bytes" });
}

