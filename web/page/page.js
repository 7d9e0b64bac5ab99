// The page: it draws what vdk.js answers and nothing more; the format's work is the
// worker's. This file wires the parts together: opening, the table, the preview
// and the jobs.
import * as vdk from "./vdk.js";
import { FolderTree } from "./folder-tree.js";
import { drawRows, filter, onSelect, select, sortBy, updateView } from "./entry-table.js";
import { check, download, enableButtons, extract, packFolder, zip } from "./jobs.js";
import { element, failureText, state, status } from "./page-state.js";
import { preview } from "./preview.js";

window.vdk = vdk; // for the browser's console

const folders = new FolderTree(element("folders"), (path) => {
  state.folder = path;
  updateView();
});
onSelect((index, changed) => {
  enableButtons();
  if (changed) preview(index < 0 ? null : state.rows[index]);
});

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
