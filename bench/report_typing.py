"""The WebKitGTK typing part of RESULTS.md, from bench/typing_webkit.py's figures."""

import json
import statistics

STUDIO_TARGET_MS = 5
GROWTH_LIMIT_MS = 5


def verdict(ok):
    return "met" if ok else "**missed**"


def typing_webkit_section(path):
    if not path.exists():
        return []
    data = json.loads(path.read_text())
    typing, sizes = data["typing"], data["sizes"]
    loads = data["load_average"]["per_block"]
    lines = ["", "## Typing in WebKitGTK, real keys", "",
             "`bench/typing_webkit.py`: a key sent through XTest, then the editor's screen region "
             "read about every millisecond (`bench/key_probe.c`, MIT-SHM) until its pixels "
             "change; the figure is the time from the key to that first change. The studio "
             "and a bare text area (the studio's style sheet, the editor's place, size, wrap "
             "and spell-check, shown by the floor program with the studio's web-context "
             "settings) are open side by side and alternated in blocks of ten keys. Caret "
             "blinking is off in both. Software rendering under Xvfb: only the comparison "
             f"counts. {data['keys']} keys per cell; 1-minute load average "
             f"{min(loads):.1f} to {max(loads):.1f} (median {statistics.median(loads):.1f}) "
             f"on {data['load_average']['cpus']} cores while they ran. Target: the studio "
             f"within {STUDIO_TARGET_MS} ms (median) of the bare text area.", "",
             "| Lines | Caret | Key | studio: median / p95 (ms) | bare: median / p95 (ms) | "
             "studio − bare (ms) | | virtual prototype: median / p95 (ms) |",
             "|---:|---|---|---:|---:|---:|---|---:|"]
    for lines_count in sizes:
        for at, kinds in typing.get(str(lines_count), {}).items():
            for kind, row in kinds.items():
                s, b, v = row["studio"], row["bare"], row.get("virtual")
                if not s or not b:
                    continue
                gap = s["median"] - b["median"]
                virtual = f"{v['median']:.1f} / {v['p95']:.1f}" if v else ""
                lines.append(f"| {lines_count:,} | {at} | {kind} | {s['median']:.1f} / "
                             f"{s['p95']:.1f} | {b['median']:.1f} / {b['p95']:.1f} | "
                             f"{gap:+.1f} | {verdict(gap <= STUDIO_TARGET_MS)} | {virtual} |")
    growth = data.get("bare_growth_ms_per_1000_lines", {})
    if growth:
        worst = max(growth.values())
        lines += ["", "The bare text area's growth per 1,000 lines (letters, median at "
                  f"{max(sizes):,} lines minus median at {min(sizes):,}): "
                  + ", ".join(f"{at} {value:+.1f} ms" for at, value in growth.items())
                  + f". Above {GROWTH_LIMIT_MS} ms means the text area itself grows with the "
                  "file: " + ("**yes**" if worst > GROWTH_LIMIT_MS else "no") + "."]
        virtual = data.get("virtual_growth_ms_per_1000_lines", {})
        if virtual:
            lines += ["", "The virtualized prototype (`bench/virtual_editor.js`: the text kept "
                      "as lines, only the lines in view drawn, a hidden `#code-input` updated "
                      "and announced with `input` after each change) over the same span: "
                      + ", ".join(f"{at} {value:+.1f} ms" for at, value in virtual.items())
                      + " per 1,000 lines."]
    opening = data.get("opening", {})
    if opening:
        lines += ["", "Opening a file in the studio (File › Open, from the Enter that confirms "
                  "the chooser to the text on screen; \"settled\" is the last change before the "
                  "editor stayed still for 150 ms, so any painting after the text, such as "
                  "colours, is in it):", "",
                  ] + ([f"({data['opening_note']}.)", ""] if "opening_note" in data else []) + [
                  "| Lines | shown: median (ms) | settled: median (ms) | opens |",
                  "|---:|---:|---:|---:|"]
        for lines_count, row in opening.items():
            if row["shown"]:
                lines.append(f"| {int(lines_count):,} | {row['shown']['median']:.0f} | "
                             f"{row['settled']['median']:.0f} | {row['shown']['n']} |")
    return lines
