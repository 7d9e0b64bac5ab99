// The archive's folders as a tree beside the table: choosing one lists the entries
// below it. A folder's children are drawn when it is opened, so that an archive of
// 100,000 entries costs one pass over the names and a few elements.

function folderNode(name, path) {
  return { name, path, folders: new Map(), count: 0 };
}

// The folders of the listed paths ("/" between folders), each with the number of
// entries below it.
export function foldersOf(rows) {
  const root = folderNode("", "");
  for (const row of rows) {
    ++root.count;
    const parts = row.name.split("/");
    let node = root;
    for (let depth = 0; depth < parts.length - 1; ++depth) {
      let child = node.folders.get(parts[depth]);
      if (!child) {
        child = folderNode(parts[depth], node.path ? node.path + "/" + parts[depth] : parts[depth]);
        node.folders.set(parts[depth], child);
      }
      node = child;
      ++node.count;
    }
  }
  return root;
}

// True when `path` lies below the folder `folder` ("" for every path).
export function isBelow(path, folder) {
  return folder === "" || path.startsWith(folder + "/");
}

export class FolderTree {
  // `onChoose(path)` is called with the chosen folder's path ("" for all entries).
  constructor(container, onChoose) {
    this.container = container;
    this.onChoose = onChoose;
    this.chosen = "";
  }

  show(rows) {
    this.chosen = "";
    const root = foldersOf(rows);
    const list = document.createElement("ul");
    list.setAttribute("role", "tree");
    list.setAttribute("aria-label", "Folders of the archive");
    list.append(this.item(root, "All entries"));
    list.addEventListener("keydown", (event) => this.key(event));
    this.container.replaceChildren(list);
  }

  // Up and Down move among the folders in view, Right opens a folder, Left closes
  // it (or goes to the folder above); Enter and Space choose, as on any button.
  key(event) {
    const buttons = [...this.container.querySelectorAll("button.folder")].filter((button) => button.offsetParent);
    const at = buttons.indexOf(document.activeElement);
    if (at < 0) return;
    const item = buttons[at].closest("li");
    const toggle = item.querySelector(":scope > button.toggle");
    let next = null;
    if (event.key === "ArrowDown") next = buttons[at + 1];
    else if (event.key === "ArrowUp") next = buttons[at - 1];
    else if (event.key === "Home") next = buttons[0];
    else if (event.key === "End") next = buttons[buttons.length - 1];
    else if (event.key === "ArrowRight" && toggle && item.getAttribute("aria-expanded") !== "true") toggle.click();
    else if (event.key === "ArrowLeft" && toggle && item.getAttribute("aria-expanded") === "true") toggle.click();
    else if (event.key === "ArrowLeft") next = item.parentElement.closest("li")?.querySelector(":scope > button.folder");
    else return;
    event.preventDefault();
    if (!next) return;
    for (const button of buttons) button.tabIndex = -1;
    next.tabIndex = 0;
    next.focus();
  }

  item(node, label) {
    const item = document.createElement("li");
    item.setAttribute("role", "treeitem");
    const choose = document.createElement("button");
    choose.type = "button";
    choose.className = "folder";
    choose.dataset.path = node.path;
    choose.textContent = label + " (" + node.count + ")";
    choose.setAttribute("aria-pressed", String(node.path === this.chosen));
    // One stop for Tab: the chosen folder's button; the arrow keys move among the rest.
    choose.tabIndex = node.path === this.chosen ? 0 : -1;
    choose.addEventListener("click", () => this.choose(node.path));
    if (node.folders.size) {
      const toggle = document.createElement("button");
      toggle.type = "button";
      toggle.className = "toggle";
      toggle.tabIndex = -1;
      const shown = node.path === "" ? "the archive's folders" : "the folders in " + node.path;
      const open = (expanded) => {
        item.setAttribute("aria-expanded", String(expanded));
        toggle.setAttribute("aria-expanded", String(expanded));
        toggle.setAttribute("aria-label", (expanded ? "Hide " : "Show ") + shown);
        toggle.textContent = expanded ? "\u25be" : "\u25b8";
        const children = item.querySelector(":scope > ul");
        if (children) children.hidden = !expanded;
        else if (expanded) item.append(this.children(node));
      };
      toggle.addEventListener("click", () => open(item.getAttribute("aria-expanded") !== "true"));
      item.append(toggle, choose);
      open(node.path === "");
    } else {
      item.append(choose);
    }
    return item;
  }

  children(node) {
    const list = document.createElement("ul");
    list.setAttribute("role", "group");
    const names = [...node.folders.keys()].sort();
    for (const name of names) list.append(this.item(node.folders.get(name), name + "/"));
    return list;
  }

  choose(path) {
    this.chosen = path;
    for (const button of this.container.querySelectorAll("button.folder")) {
      button.setAttribute("aria-pressed", String(button.dataset.path === path));
      button.tabIndex = button.dataset.path === path ? 0 : -1;
    }
    this.onChoose(path);
  }
}
