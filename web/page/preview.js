// The preview of the selected entry: it reads only what it shows.
import { element, failureText, formatSize, state } from "./page-state.js";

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

// Offsets, bytes in hex and as text: 16 a line, or 8 on a narrow screen, so that
// the text column stays in view.
function hexView(bytes) {
  const perLine = window.matchMedia("(max-width: 40rem)").matches ? 8 : 16;
  const lines = [];
  for (let at = 0; at < bytes.length; at += perLine) {
    const row = bytes.subarray(at, at + perLine);
    const hex = Array.from(row, (b) => b.toString(16).padStart(2, "0")).join(" ");
    const shown = Array.from(row, (b) => (b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : ".")).join("");
    lines.push(at.toString(16).padStart(8, "0") + "  " + hex.padEnd(perLine * 3 - 1) + "  " + shown);
  }
  return lines.join("\n");
}

const previewText = 64 * 1024;
const previewHex = 4096;
// An image or a sound is read whole to be shown; past this size it is shown in hex
// instead, and the download button takes it out.
const previewWhole = 32 * 1024 * 1024;
// An entry up to this size is checked when it is previewed (before a check of the
// whole archive has told its problems); a larger one is left to that check.
const checkedOnPreview = 8 * 1024 * 1024;
let previewing = 0;

// What is wrong with the entry, in vdk test's words: from the last check of the
// archive, or checked now.
async function problemsOf(entry) {
  if (state.problems) return state.problems.filter((problem) => problem.entry === entry.entry);
  if (entry.size > checkedOnPreview && !entry.flags.length) return [];
  return state.archive.problemsOf(entry.entry);
}

function problemsNote(problems) {
  if (!problems.length) return null;
  const note = document.createElement("p");
  note.className = "problems";
  note.textContent =
    "Damaged: " + problems.map((problem) => problem.kind + ": " + problem.detail).join("; ") +
    ". The bytes shown are those quarrow writes.";
  return note;
}

// A preview reads only what it shows: the first 64 KiB of text, 4 KiB in hex, and
// an image or a sound whole, for the browser's own element.
export async function preview(entry) {
  const token = ++previewing;
  const section = element("preview");
  const body = element("preview-body");
  if (state.previewUrl) URL.revokeObjectURL(state.previewUrl);
  state.previewUrl = null;
  if (!entry || !state.archive) {
    section.hidden = true;
    body.replaceChildren();
    return;
  }
  try {
    const start = await state.archive.read(entry.entry, { length: previewText });
    if (token !== previewing) return;
    const type = entry.size <= previewWhole ? mediaType(start) : null;
    let shown;
    if (entry.size === 0) {
      shown = document.createElement("p");
      shown.textContent = "This entry is empty: it extracts to a file of no bytes.";
    } else if (type) {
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
      // A region that scrolls is reached by the keyboard too.
      shown.tabIndex = 0;
      shown.setAttribute("aria-label", (text ? "Text of " : "Bytes of ") + entry.name);
      shown.textContent = text
        ? new TextDecoder(decoderLabels[element("encoding").value] || "utf-8").decode(start)
        : hexView(start.subarray(0, previewHex));
    }
    const read = shown.className === "hex" ? Math.min(previewHex, start.length) : start.length;
    const part = shown.tagName === "PRE" && read < entry.size ? " (the first " + formatSize(read) + ")" : "";
    const title = element("preview-title");
    title.textContent = "#" + entry.entry + " " + entry.name + ", " + formatSize(entry.size) + part;
    title.title = entry.size + " bytes";
    body.replaceChildren(shown);
    section.hidden = false;
    const problems = await problemsOf(entry);
    if (token !== previewing) return;
    const note = problemsNote(problems);
    if (note) body.prepend(note);
  } catch (failure) {
    if (token !== previewing) return;
    body.replaceChildren(document.createTextNode(failureText(failure)));
    section.hidden = false;
  }
}
