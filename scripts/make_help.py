#!/usr/bin/env python3
"""Writes the reference sections of a program's help document from its resource scripts.

The help documents (programs/<program>/help/*.html) are written by hand, except for the part
between the markers <!-- reference:begin --> and <!-- reference:end -->: the program's menus with
each command's key and prompt, its keys and its dialogs, read from the resource scripts so that the
document names the commands exactly as the program shows them. Run it again after a change of the
menus, keys or dialogs:

    scripts/make_help.py <document.html> <menu name>[:<keys name>] <script.rc>...
"""
import html
import re
import sys

BEGIN = "<!-- reference:begin -->"
END = "<!-- reference:end -->"

VIRTUAL_KEYS = {
    "VK_F1": "F1", "VK_F2": "F2", "VK_F3": "F3", "VK_F4": "F4", "VK_F5": "F5", "VK_F6": "F6",
    "VK_F7": "F7", "VK_F8": "F8", "VK_F9": "F9", "VK_F10": "F10", "VK_F11": "F11", "VK_F12": "F12",
    "VK_DELETE": "Del", "VK_INSERT": "Ins", "VK_HOME": "Home", "VK_END": "End", "VK_PRIOR": "Page Up",
    "VK_NEXT": "Page Down", "VK_LEFT": "Left", "VK_RIGHT": "Right", "VK_UP": "Up", "VK_DOWN": "Down",
    "VK_ESCAPE": "Esc", "VK_RETURN": "Enter", "VK_BACK": "Backspace", "VK_TAB": "Tab", "VK_SPACE": "Space",
    "VK_ADD": "Num +", "VK_SUBTRACT": "Num -", "VK_MULTIPLY": "Num *", "VK_DIVIDE": "Num /",
}


def strip_comments(text):
    return "\n".join(line.split("//", 1)[0] if not line.lstrip().startswith("\"") else line
                     for line in text.splitlines())


def read_scripts(paths):
    return "\n".join(strip_comments(open(p, encoding="cp1252").read()) for p in paths)


def blocks(text, kind):
    """Yields (name, lines) of each resource of the kind (MENU, ACCELERATORS, STRINGTABLE)."""
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        words = lines[i].split()
        if len(words) >= 1 and (words[-1] == kind or (kind == "STRINGTABLE" and words[0] == "STRINGTABLE")):
            name = words[0] if kind != "STRINGTABLE" else ""
            j = i + 1
            while j < len(lines) and lines[j].strip() != "BEGIN":
                j += 1
            depth, body = 0, []
            for k in range(j, len(lines)):
                s = lines[k].strip()
                if s == "BEGIN":
                    depth += 1
                elif s == "END":
                    depth -= 1
                    if depth == 0:
                        i = k
                        break
                body.append(lines[k])
            yield name, body
        i += 1


def strings(text):
    table = {}
    for _, body in blocks(text, "STRINGTABLE"):
        for line in body:
            m = re.match(r'\s*(\d+)\s*,\s*"(.*)"\s*$', line)
            if m:
                table[int(m.group(1))] = m.group(2).replace('""', '"').replace("\\n", "\n")
    return table


def menu_label(text):
    label = text.replace("&&", "\0").replace("&", "").replace("\0", "&")
    key = ""
    if "\\t" in label:
        label, key = label.split("\\t", 1)
    return label.strip(), key.strip()


def parse_menu(body):
    """A tree of ("popup", label, children) and ("item", label, key, id)."""
    root, stack = [], []
    current = root
    for line in body:
        s = line.strip()
        m = re.match(r'POPUP\s+"(.*)"', s)
        if m:
            node = ("popup", menu_label(m.group(1))[0], [])
            current.append(node)
            stack.append(current)
            current = node[2]
            continue
        if s == "END" and stack:
            current = stack.pop()
            continue
        m = re.match(r'MENUITEM\s+"(.*)"\s*,\s*(\d+)', s)
        if m:
            label, key = menu_label(m.group(1))
            current.append(("item", label, key, int(m.group(2))))
    return root


def prompt_of(table, command):
    text = table.get(command, "")
    return text.split("\n", 1)[0].strip()


def menu_html(tree, table, out, prompts, level=0, seen=None):
    """prompts: whether the program's texts give its commands prompts (a third column). A command
    in two places of the menus carries its anchor at the first."""
    seen = set() if seen is None else seen
    columns = 3 if prompts else 2
    for node in tree:
        if node[0] == "popup":
            if level == 0:
                anchor = "menu-" + re.sub(r"[^a-z0-9]+", "-", node[1].lower()).strip("-")
                out.append(f'<h3 id="{anchor}">{html.escape(node[1])} menu</h3>')
                out.append("<table>\n<tr><th>Command</th><th>Key</th>" + ("<th>What it does</th>" if prompts else "") + "</tr>")
                menu_html(node[2], table, out, prompts, level + 1, seen)
                out.append("</table>")
            else:
                out.append(f'<tr><td colspan="{columns}"><b>{html.escape(node[1])}</b> (submenu)</td></tr>')
                menu_html(node[2], table, out, prompts, level + 1, seen)
        else:
            _, label, key, command = node
            indent = "&nbsp;&nbsp;" * max(0, level - 1)
            key_html = f"<kbd>{html.escape(key)}</kbd>" if key else ""
            prompt = f"<td>{html.escape(prompt_of(table, command))}</td>" if prompts else ""
            anchor = "" if command in seen else f' id="cmd-{command}"'
            seen.add(command)
            out.append(f'<tr{anchor}><td>{indent}{html.escape(label)}</td><td>{key_html}</td>{prompt}</tr>')


def key_name(entry):
    parts = [p.strip() for p in entry.split(",")]
    key, command = parts[0], parts[1]
    flags = parts[2:]
    if key.startswith('"'):
        key = key.strip('"')
        if key.startswith("^"):
            return "Ctrl+" + key[1:], int(command)
    else:
        key = VIRTUAL_KEYS.get(key, key)
    mods = [m for m, f in (("Ctrl", "CONTROL"), ("Shift", "SHIFT"), ("Alt", "ALT")) if f in flags]
    if "VIRTKEY" not in flags and not mods and len(key) == 1:
        return key, int(command)
    return "+".join(mods + [key.upper() if len(key) == 1 else key]), int(command)


def labels_of(tree, found=None):
    found = {} if found is None else found
    for node in tree:
        if node[0] == "popup":
            labels_of(node[2], found)
        else:
            found.setdefault(node[3], node[1])
    return found


def dialogs(text):
    found = []
    for m in re.finditer(r'^(\w+)\s+DIALOG(?:EX)?\b.*?\n(?:(?!BEGIN).*\n)*?CAPTION\s+"(.*)"', text, re.M):
        found.append((m.group(1), m.group(2)))
    return found


def reference(names, paths):
    menu_name, _, keys_name = names.partition(":")
    keys_name = keys_name or menu_name
    text = read_scripts(paths)
    table = strings(text)
    out = ['<h2 id="menus">Menus and commands</h2>']
    trees = [parse_menu(body) for name, body in blocks(text, "MENU") if name == menu_name]
    if not trees:
        sys.exit(f"no menu {menu_name}")
    labels = labels_of(trees[0])
    # Most commands must have a prompt for the column to say something.
    prompted = sum(1 for command in labels if prompt_of(table, command))
    menu_html(trees[0], table, out, prompted * 2 >= len(labels))
    keys = []
    for name, body in blocks(text, "ACCELERATORS"):
        if name != keys_name:
            continue
        for line in body:
            s = line.strip()
            if s and s not in ("BEGIN", "END"):
                keys.append(key_name(s))
    if keys:
        out.append('<h2 id="keys">Keys</h2>')
        out.append("<table>\n<tr><th>Key</th><th>Command</th></tr>")
        seen = set()
        for key, command in keys:
            what = labels.get(command) or prompt_of(table, command)
            if not what or (key.lower(), command) in seen:
                continue
            seen.add((key.lower(), command))
            out.append(f"<tr><td><kbd>{html.escape(key)}</kbd></td><td>{html.escape(what)}</td></tr>")
        out.append("</table>")
    found = [(n, c) for n, c in dialogs(text) if c]
    if found:
        out.append('<h2 id="dialogs">Dialogs</h2>')
        out.append("<p>The program's dialogs, by the title they show:</p>\n<ul>")
        for name, caption in sorted(found, key=lambda d: d[1].lower()):
            out.append(f'<li id="dialog-{html.escape(name)}">{html.escape(caption)}</li>')
        out.append("</ul>")
    return "\n".join(out)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    document, names, paths = sys.argv[1], sys.argv[2], sys.argv[3:]
    text = open(document, encoding="utf-8").read()
    start, stop = text.index(BEGIN) + len(BEGIN), text.index(END)
    text = text[:start] + "\n" + reference(names, paths) + "\n" + text[stop:]
    open(document, "w", encoding="utf-8").write(text)


if __name__ == "__main__":
    main()
