// What the page's parts share: the page's elements, its status line, and the state
// of the archive that is open.
import * as vdk from "./vdk.js";

export const element = (id) => document.getElementById(id);
// all: every present entry; rows: those the table shows (the filter's and the folder's,
// in the chosen order); taken: the filter's entry numbers (null for no filter).
export const state = {
  archive: null, all: [], rows: [], selected: -1, job: null,
  taken: null, folder: "", sort: { key: "entry", descending: false },
};

export function status(text) {
  element("status").textContent = text;
}

export function failureText(failure) {
  return failure instanceof vdk.VdkError ? failure.message : "Something went wrong: " + failure;
}
