// The page: it draws what vdk.js answers and nothing more; the format's work is the
// worker's. This file wires the parts together: opening, the table, the preview
// and the jobs.
import * as vdk from "./vdk.js";
import { FolderTree } from "./folder-tree.js";
import { drawRows, filter, onSelect, pageRows, select, sortBy, updateView } from "./entry-table.js";
import { check, download, enableButtons, extract, packFolder, zip } from "./jobs.js";
import { element, failureText, formatCount, formatSize, state, status } from "./page-state.js";
import { preview } from "./preview.js";

window.vdk = vdk; // for the browser's console

const folders = new FolderTree(element("folders"), (path) => {
  state.folder = path;
  // A pattern with a folder in it is taken inside the chosen folder: found again.
  if (element("filter").value.includes("/")) filter();
  else updateView();
});
onSelect((index, changed) => {
  enableButtons();
  if (changed) preview(index < 0 ? null : state.rows[index]);
});

function isNameList(file) {
  return /\.txt$/i.test(file.name);
}

// What most often goes wrong with an entry, said once on opening (the flags column
// is hidden on a phone).
const flagWords = {
  truncated: "cut short by the archive's end",
  overlaps: "sharing bytes with another entry",
  unsafe: "with a name that leaves the folder",
  unwritable: "with a name no file can have",
  dup: "at a path an earlier entry has",
};

function showSummary(info, names) {
  const summary = element("summary");
  const named =
    info.name_list_lines === null
      ? info.edition === "mac-shareware"
        ? ""
        : " No name list: entries are named by number."
      : " Names from " + names.name + " (" + formatCount(info.name_list_lines) + " lines).";
  const facts =
    info.edition_name + " archive: " + formatCount(info.entries) + " entries, " + formatCount(info.files) +
    " files, " + formatSize(info.size) + " (" + formatSize(info.packed) + " packed)." + named;
  const shown = document.createElement("span");
  shown.className = "facts";
  shown.textContent = facts;
  summary.replaceChildren(shown);
  summary.title = info.size + " bytes, " + info.packed + " bytes packed";
  const odd = [];
  for (const [flag, words] of Object.entries(flagWords)) {
    const count = state.all.filter((row) => row.flags.includes(flag)).length;
    if (count) odd.push(formatCount(count) + (count === 1 ? " entry " : " entries ") + words);
  }
  const warnings = [];
  if (odd.length) warnings.push("Damaged or odd: " + odd.join(", ") + ". Check the archive to know more.");
  if (info.name_list_note) warnings.push("The " + info.name_list_note + ".");
  if (warnings.length) {
    const warning = document.createElement("strong");
    warning.className = "damaged";
    warning.textContent = " " + warnings.join(" ");
    summary.append(warning);
  }
  return facts;
}

function clearArchive() {
  if (state.archive) state.archive.close();
  state.archive = null;
  state.all = state.rows = [];
  state.selected = -1;
  state.problems = null;
  state.present = [];
  element("show-absent").checked = false;
  element("show-absent").disabled = true;
  folders.show([]);
  drawRows();
  preview(null);
  element("summary").replaceChildren();
  element("problems").hidden = element("report").hidden = true;
}

async function openFiles(files) {
  const list = Array.from(files);
  let archiveFile = list.find((file) => !isNameList(file));
  const names =
    list.find((file) => /^(demo|retail)\.txt$/i.test(file.name)) || list.find((file) => isNameList(file)) || null;
  // A name list chosen after its archive joins it.
  if (!archiveFile && names && state.archiveFile) archiveFile = state.archiveFile;
  if (!archiveFile) return status("Choose an archive (and its name list beside it): a name list alone names nothing.");
  clearArchive();
  state.archiveName = archiveFile.name;
  state.archiveFile = archiveFile;
  state.names = names;
  enableButtons();
  status("Opening " + archiveFile.name + " ...");
  // The table from the offset table and the name list at once; sizes, methods and
  // flags fill in once the entries' heads are read.
  let shownEarly = false;
  const onNames = (rows) => {
    shownEarly = true;
    state.all = rows.map((row) => ({ ...row, size: null, packed: null, method: "", flags: [] }));
    state.taken = null;
    state.folder = "";
    folders.show(state.all);
    updateView();
    status("Opening " + archiveFile.name + ": " + formatCount(rows.length) + " entries named; reading their heads for their sizes ...");
  };
  try {
    state.archive = await vdk.open(archiveFile, { names, nameEncoding: element("encoding").value, onNames });
  } catch (failure) {
    clearArchive();
    return status(failureText(failure));
  }
  state.all = state.archive.entries();
  // The folders (and the one chosen) stay as drawn from the names.
  if (!shownEarly) {
    state.taken = null;
    state.folder = "";
    folders.show(state.all);
  }
  element("filter").disabled = false;
  element("filter").value = "";
  state.present = state.all;
  element("show-absent").checked = false;
  element("show-absent").disabled = state.archive.info().absent === 0;
  element("matched").textContent = "";
  status(showSummary(state.archive.info(), names));
  enableButtons();
  // In the order chosen meanwhile (a sort by size waited for the sizes), where the
  // table was.
  updateView({ keep: true });
}

// Absent entries beside the present ones, as vdk list --all lists them: the first
// 100,000 (a table may claim hundreds of millions).
const absentShown = 100000;
element("show-absent").addEventListener("change", async (event) => {
  if (!state.archive) return;
  if (!event.target.checked) {
    state.all = state.present;
    updateView();
    return;
  }
  try {
    const { rows, total } = await state.archive.absentEntries({ most: absentShown });
    if (!event.target.checked || !state.archive) return;
    state.all = [...state.present, ...rows].sort((a, b) => a.entry - b.entry);
    updateView();
    status(
      (rows.length < total ? "The first " + formatCount(rows.length) + " of " : "") + formatCount(total) +
        " absent entries are shown beside the files.",
    );
  } catch (failure) {
    status(failureText(failure));
  }
});

let filtering = null;
element("filter").addEventListener("input", () => {
  clearTimeout(filtering);
  filtering = setTimeout(filter, 150);
});
element("files").addEventListener("change", (event) => openFiles(event.target.files));
element("encoding").addEventListener("change", () => {
  if (state.archiveFile) openFiles(state.names ? [state.archiveFile, state.names] : [state.archiveFile]);
});
const drop = element("drop");
// The drop zone is a button too: a click, Enter or Space opens the file chooser.
drop.addEventListener("click", () => element("files").click());
drop.addEventListener("keydown", (event) => {
  if (event.key !== "Enter" && event.key !== " ") return;
  event.preventDefault();
  element("files").click();
});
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
// The arrow keys move the selection a row, Page Up and Page Down a table's height,
// Home and End to the first and the last row; the selected row is kept in view.
element("table").addEventListener("keydown", (event) => {
  if (!state.rows.length) return;
  const page = Math.max(1, pageRows() - 1);
  const last = state.rows.length - 1;
  const moves = {
    ArrowDown: state.selected + 1,
    ArrowUp: state.selected - 1,
    PageDown: state.selected + page,
    PageUp: state.selected - page,
    Home: 0,
    End: last,
  };
  if (!(event.key in moves)) return;
  event.preventDefault();
  select(Math.min(last, Math.max(0, moves[event.key])), { show: true });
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
