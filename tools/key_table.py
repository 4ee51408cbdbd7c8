#!/usr/bin/env python3
"""The README's list of every key, made from the command table (host/shell/commands/commands.json).

    key_table.py README.md           rewrites the list between its two marker lines
    key_table.py --check README.md   exits 1, saying what differs, when the list is not the table's
"""
import json
import pathlib
import sys

TABLE = (pathlib.Path(__file__).resolve().parent.parent / "host" / "shell" / "commands" /
         "commands.json")
BEGIN = "<!-- keys: made from host/shell/commands/commands.json by tools/key_table.py -->"
END = "<!-- end of keys -->"
MODIFIERS = {"Mod": "Ctrl", "Ctrl": "Ctrl", "Shift": "Shift", "Alt": "Alt"}
NAMES = {"ArrowUp": "Up", "ArrowDown": "Down", "ArrowLeft": "Left", "ArrowRight": "Right",
         "PageUp": "Page Up", "PageDown": "Page Down", "Space": "Space", "+": "Plus",
         "-": "Minus", "KP_Add": "Keypad +", "KP_Subtract": "Keypad −", "KP_0": "Keypad 0"}


def one_key(key):
    """'Mod-Shift-z' as the README writes it: 'Ctrl+Shift+Z'."""
    parts = []
    while "-" in key[:-1] and key.split("-", 1)[0] in MODIFIERS:
        modifier, key = key.split("-", 1)
        parts.append(MODIFIERS[modifier])
    parts.append(NAMES.get(key, key.upper() if len(key) == 1 else key))
    return "+".join(parts)


def keys_text(keys, shift):
    texts = [", then ".join(one_key(k) for k in key.split(" ")) for key in keys]
    if shift:
        texts += ["Shift+" + one_key(key) for key in keys]
    return " / ".join(texts)


def key_list(table, product="JEX Studio"):
    groups = {}
    for command in table["commands"]:
        if not command.get("keys"):
            continue
        if command.get("menus"):
            group = command["menus"][0][0].replace("@product", product) + " menu"
        else:
            group = command["group"]
        title = command.get("title") or command["label"].replace("@product", product)
        title = title.removesuffix("\u2026")
        groups.setdefault(group, []).append(
            (keys_text(command["keys"], command.get("shift")), title))
    lines = [BEGIN, "", "| Where | Keys | What they do |", "|---|---|---|"]
    for group, rows in groups.items():
        for keys, title in rows:
            lines.append(f"| {group} | {keys} | {title} |")
    lines += ["", END]
    return "\n".join(lines)


def main(argv):
    check = "--check" in argv
    readme = pathlib.Path([a for a in argv if a != "--check"][0])
    text = readme.read_text(encoding="utf-8")
    if BEGIN not in text or END not in text:
        print(f"{readme}: no key list between {BEGIN!r} and {END!r}", file=sys.stderr)
        return 1
    start, rest = text.split(BEGIN, 1)
    end = rest.split(END, 1)[1]
    wanted = start + key_list(json.loads(TABLE.read_text(encoding="utf-8"))) + end
    if wanted == text:
        return 0
    if check:
        print(f"{readme}: its key list differs from {TABLE.name}; "
              f"run python3 tools/key_table.py {readme}", file=sys.stderr)
        return 1
    readme.write_text(wanted, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
