// What the page's parts share: the page's elements, its status line, and the state
// of the archive that is open.
import * as vdk from "./vdk.js";

export const element = (id) => document.getElementById(id);
// all: every present entry; rows: those the table shows (the filter's and the folder's,
// in the chosen order); taken: the filter's entry numbers (null for no filter);
// releasePacked: lets the browser remove the archive last packed, once it is no
// longer offered.
export const state = {
  archive: null, all: [], rows: [], selected: -1, job: null,
  taken: null, folder: "", sort: { key: "entry", descending: false }, releasePacked: null,
};

// The status line. The archive's facts above it are not said twice while it says
// them, but keep their room, so that nothing below them moves.
export function status(text) {
  element("status").textContent = text;
  const facts = element("summary").querySelector(".facts");
  if (facts) facts.classList.toggle("said-below", text === facts.textContent);
}

export function failureText(failure) {
  return failure instanceof vdk.VdkError ? failure.message : "Something went wrong: " + failure;
}

// A count with separators ("12,345"), and a size in units ("1.5 MiB"), for people;
// the exact bytes are in a tooltip and in the JSON.
export function formatCount(count) {
  return Number(count).toLocaleString("en-US");
}

export function formatSize(bytes) {
  if (bytes < 1024) return formatCount(bytes) + (bytes === 1 ? " byte" : " bytes");
  const units = ["KiB", "MiB", "GiB", "TiB"];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    ++unit;
  }
  return value.toLocaleString("en-US", { maximumFractionDigits: value < 10 ? 1 : 0 }) + " " + units[unit];
}
