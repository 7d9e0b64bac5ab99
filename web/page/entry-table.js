// The entry table: only the rows in view are drawn; the filter (vdk's select
// arguments), the folder tree's folder and the chosen column decide which rows and
// in what order; a click or the arrow keys select one.
import { element, failureText, formatSize, state } from "./page-state.js";
import { isBelow } from "./folder-tree.js";

const rowHeight = 24;
let selected = () => {};

// `onSelect(index)` is told each selection, after the table is drawn.
export function onSelect(callback) {
  selected = callback;
}

// What was drawn last: the rows, the range in view and the selection. A scroll or a
// resize that leaves them as they were draws nothing again (a scroll bar that comes
// with the page's content resizes the window, and the rows in view stay the same).
let drawn = { rows: null, first: -1, last: -1, selected: -1 };

// Only the rows in view are drawn, so that 100,000 entries scroll as smoothly as ten.
export function drawRows() {
  const table = element("table");
  const rows = element("rows");
  table.setAttribute("aria-rowcount", String(state.rows.length));
  rows.style.height = state.rows.length * rowHeight + "px";
  const first = Math.max(0, Math.floor(table.scrollTop / rowHeight) - 5);
  const last = Math.min(state.rows.length, first + Math.ceil(table.clientHeight / rowHeight) + 10);
  if (drawn.rows === state.rows && drawn.first === first && drawn.last === last && drawn.selected === state.selected)
    return;
  drawn = { rows: state.rows, first, last, selected: state.selected };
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
      // Sizes for people; the exact bytes in the tooltip.
      if (typeof text === "number" && entry.method === "absent") {
        cell.textContent = "-"; // as vdk list --all shows it
        cell.title = "absent: it holds no data";
      } else if (typeof text === "number") {
        cell.textContent = formatSize(text);
        cell.title = text + " bytes";
        cell.dataset.bytes = String(text);
      } else if (text === null) {
        cell.textContent = "\u2026"; // its head is still being read
        cell.title = "not read yet";
      } else {
        cell.textContent = text;
      }
      row.append(cell);
    }
    fragment.append(row);
  }
  rows.replaceChildren(fragment);
}

// How many rows the table shows at once.
export function pageRows() {
  return Math.max(1, Math.floor((element("table").clientHeight - rowHeight) / rowHeight));
}

// Selects row `index`; with `show`, scrolls the table so that the row is in view
// (below the sticky head).
export function select(index, { show = false } = {}) {
  const changed = index !== state.selected;
  state.selected = index;
  if (show && index >= 0) {
    const table = element("table");
    const top = index * rowHeight;
    const visible = table.clientHeight - rowHeight;
    if (top < table.scrollTop) table.scrollTop = top;
    else if (top + rowHeight > table.scrollTop + visible) table.scrollTop = top + rowHeight - visible;
  }
  drawRows();
  selected(index, changed);
}

// A word (no wildcard, "/" or "#") finds the paths that hold it, as a search box
// does, ASCII case-insensitive as vdk's patterns are.
const isWord = (text) => !/[*?[\]#/]/.test(text);
const asciiLower = (text) => text.replace(/[A-Z]/g, (c) => c.toLowerCase());

// A pattern with a folder in it is taken inside the chosen folder ("north/*.map"
// in maps is "maps/north/*.map"); one without is a name at any depth, which the
// folder narrows by itself.
function scoped(pattern) {
  if (!state.folder || pattern.startsWith("#") || !pattern.includes("/")) return pattern;
  return state.folder + "/" + pattern.replace(/^\/+/, "");
}

// The table shows the entries that the filter finds: a word's, or those that vdk's
// select argument takes.
export async function filter() {
  const pattern = element("filter").value.trim();
  state.filterFailure = "";
  if (!pattern) state.taken = null;
  else if (isWord(pattern)) {
    const word = asciiLower(pattern);
    state.taken = new Set(state.all.filter((row) => asciiLower(row.name).includes(word)).map((row) => row.entry));
  } else {
    try {
      state.taken = new Set(await state.archive.select(scoped(pattern)));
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

// Draws the rows that the filter and the folder leave, in the chosen order, from the
// top with nothing selected; with `keep`, where the table was, with the same entry
// selected (the full rows that replace those drawn before the heads were read).
export function updateView({ keep = false } = {}) {
  const kept = keep && state.selected >= 0 ? state.rows[state.selected].entry : null;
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
  if (keep) {
    select(kept === null ? -1 : rows.findIndex((row) => row.entry === kept));
    return;
  }
  element("table").scrollTop = 0;
  select(-1);
}

export function sortBy(key) {
  state.sort = { key, descending: state.sort.key === key && !state.sort.descending };
  updateView();
}

