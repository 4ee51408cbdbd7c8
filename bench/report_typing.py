"""The WebKitGTK typing and opening part of RESULTS.md, from bench/typing_webkit.py's figures,
with the editor's targets: each key within a few ms of a bare text area holding 200 lines,
whatever the file's length."""

import json
import statistics

LETTER_TARGET_MS = 5
ENTER_TARGET_MS = 10
GROWTH_TARGET_MS = 0.5
BURST_TARGET_MS = 300
OPEN_TARGET_MS = 300
OPEN_LIMIT_S = 10


def verdict(ok):
    return "met" if ok else "**missed**"


def reference(typing, sizes, at, kind):
    """The bare text area's median with 200 lines (the smallest size) at that place and key."""
    row = typing.get(str(min(sizes)), {}).get(at, {}).get(kind, {}).get("bare")
    return row["median"] if row else None


def growth_per_1000(typing, sizes, name, kind="letter"):
    small, large = str(min(sizes)), str(max(sizes))
    span = (max(sizes) - min(sizes)) / 1000
    out = {}
    for at in ("top", "middle", "end"):
        a = typing.get(small, {}).get(at, {}).get(kind, {}).get(name)
        b = typing.get(large, {}).get(at, {}).get(kind, {}).get(name)
        if a and b:
            out[at] = (b["median"] - a["median"]) / span
    return out


def editor_targets(data):
    """One row per target of the editor: (target, figure, met)."""
    typing, sizes = data["typing"], data["sizes"]
    rows = []
    for kind, limit in (("letter", LETTER_TARGET_MS), ("Enter", ENTER_TARGET_MS)):
        gaps = []
        for size in sizes:
            for at in ("top", "middle", "end"):
                s = typing.get(str(size), {}).get(at, {}).get(kind, {}).get("studio")
                ref = reference(typing, sizes, at, kind)
                if s and ref is not None:
                    gaps.append(s["median"] - ref)
        if gaps:
            met = sum(1 for g in gaps if g <= limit)
            rows.append((f"{kind}s: studio within {limit} ms of the bare text area at "
                         f"{min(sizes):,} lines, every size and place",
                         f"{min(gaps):+.1f} to {max(gaps):+.1f} ms ({met} of {len(gaps)} cells "
                         "within)", met == len(gaps)))
    growth = growth_per_1000(typing, sizes, "studio")
    if growth:
        worst = max(growth.values())
        rows.append((f"growth {min(sizes):,} → {max(sizes):,} lines ≤ {GROWTH_TARGET_MS} ms per "
                     "1,000 lines (letters)",
                     ", ".join(f"{at} {v:+.2f}" for at, v in growth.items()) + " ms",
                     worst <= GROWTH_TARGET_MS))
    burst = data.get("bursts", {}).get("studio", {}).get("after_last_key")
    if burst:
        rows.append((f"a burst of {data['burst']['keys']} letters into "
                     f"{data['burst']['lines']:,} lines settles ≤ {BURST_TARGET_MS} ms after "
                     "the last key", f"{burst['median']:.0f} ms (median of {burst['n']})",
                     burst["median"] <= BURST_TARGET_MS))
    opening = data.get("opening", {})
    ten = opening.get("10000", {}).get("settled")
    if ten:
        rows.append((f"File › Open of 10,000 lines, until shown in colour ≤ {OPEN_TARGET_MS} ms",
                     f"{ten['median']:.0f} ms (text first shown {opening['10000']['shown']['median']:.0f} ms)",
                     ten["median"] <= OPEN_TARGET_MS))
    large = opening.get("large", {})
    if large.get("shown"):
        mib = large["bytes"] / 1024 / 1024
        seconds = large["shown"]["median"] / 1000
        rows.append((f"File › Open of {mib:.1f} MiB well inside the host's {OPEN_LIMIT_S} s limit",
                     f"{seconds:.2f} s, {seconds / mib:.3f} s per MiB",
                     seconds <= OPEN_LIMIT_S / 2))
    elif large:
        rows.append((f"File › Open of a large file inside the host's {OPEN_LIMIT_S} s limit",
                     "not shown within the probe's 30 s", False))
    return rows


def typing_webkit_section(path):
    if not path.exists():
        return []
    data = json.loads(path.read_text())
    typing, sizes = data["typing"], data["sizes"]
    loads = data["load_average"]["per_block"]
    has_virtual = any(row.get("virtual") for kinds in typing.values() for k in kinds.values()
                      for row in k.values())
    lines = ["", "### Typing and opening in WebKitGTK, real keys", "",
             "`bench/typing_webkit.py`: a key sent through XTest, then the editor's text region "
             "read about every millisecond (`bench/key_probe.c`, MIT-SHM) until its pixels "
             "change; the figure is the time from the key to that first change. The studio "
             "(its editor's text right of the gutters; the text set through the text area's "
             "`value`, the caret put by the editor's own Go to Line bar, which also scrolls the "
             "line into the middle of the view; the editor's caret animation stopped) and a "
             "bare text area (the studio's style sheet, in the editor's place and size, with "
             "the text area's wrap and spell-check, shown by the floor program with the "
             "studio's web-context settings; GTK's caret blinking off) are open side by side "
             "and alternated in blocks of ten keys. Software rendering under Xvfb: only the "
             f"comparison counts. {data['keys']} keys per cell; 1-minute load average "
             f"{min(loads):.1f} to {max(loads):.1f} (median {statistics.median(loads):.1f}) "
             f"on {data['load_average']['cpus']} cores while they ran; the programs at "
             f"nice −{data.get('nice', 0)}. Target: the studio's median within "
             f"{LETTER_TARGET_MS} ms (letters) or {ENTER_TARGET_MS} ms (Enter) of the bare "
             f"text area's with {min(sizes):,} lines at the same place.", "",
             "| Lines | Caret | Key | studio: median / p95 (ms) | bare: median / p95 (ms) | "
             f"studio − bare at {min(sizes):,} lines (ms) | | studio − bare, same size (ms) |"
             + (" virtual prototype: median / p95 (ms) |" if has_virtual else ""),
             "|---:|---|---|---:|---:|---:|---|---:|" + ("---:|" if has_virtual else "")]
    for lines_count in sizes:
        for at, kinds in typing.get(str(lines_count), {}).items():
            for kind, row in kinds.items():
                s, b, v = row["studio"], row["bare"], row.get("virtual")
                if not s or not b:
                    continue
                ref = reference(typing, sizes, at, kind)
                limit = LETTER_TARGET_MS if kind == "letter" else ENTER_TARGET_MS
                gap = s["median"] - ref
                virtual = (f" {v['median']:.1f} / {v['p95']:.1f} |" if v else " |") \
                    if has_virtual else ""
                lines.append(f"| {lines_count:,} | {at} | {kind} | {s['median']:.1f} / "
                             f"{s['p95']:.1f} | {b['median']:.1f} / {b['p95']:.1f} | "
                             f"{gap:+.1f} | {verdict(gap <= limit)} | "
                             f"{s['median'] - b['median']:+.1f} |{virtual}")
    lines += ["", f"Growth per 1,000 lines (letters, median at {max(sizes):,} lines minus "
              f"median at {min(sizes):,}, per 1,000 lines):", "",
              "| Caret | studio (ms) | bare text area (ms) |", "|---|---:|---:|"]
    studio_growth = growth_per_1000(typing, sizes, "studio")
    bare_growth = growth_per_1000(typing, sizes, "bare")
    for at in studio_growth:
        lines.append(f"| {at} | {studio_growth[at]:+.2f} | {bare_growth.get(at, 0):+.2f} |")
    if has_virtual:
        virtual = growth_per_1000(typing, sizes, "virtual")
        lines += ["", "The virtualized prototype (`bench/virtual_editor.js`) over the same span: "
                  + ", ".join(f"{at} {value:+.2f} ms" for at, value in virtual.items())
                  + " per 1,000 lines."]
    bursts = data.get("bursts", {})
    if bursts:
        b = data["burst"]
        lines += ["", f"A burst of quick typing: {b['keys']} letters, one every "
                  f"{b['interval_ms']} ms, with the caret in the {b['at']} of a "
                  f"{b['lines']:,}-line text, the windows alternated; the figure is the time "
                  "from the last key to the text region's last change before it stayed still "
                  "for 150 ms (what remains to be drawn when the typist stops, the completion "
                  "list included).", "",
                  "| | after the last key: median / p95 (ms) | bursts | typing took (ms) |",
                  "|---|---:|---:|---:|"]
        for name, row in bursts.items():
            if row["after_last_key"]:
                lines.append(f"| {'bare text area' if name == 'bare' else name} | "
                             f"{row['after_last_key']['median']:.0f} / "
                             f"{row['after_last_key']['p95']:.0f} | {row['after_last_key']['n']} "
                             f"| {row['typing']['median']:.0f} |")
    opening = data.get("opening", {})
    if opening:
        lines += ["", "Opening a file in the studio (File › Open, from the Enter that confirms "
                  "the chooser to the editor's first lines changing, left of where the chooser "
                  "stood; \"settled\" is the last change before they stayed still for 150 ms, "
                  "so the colours are in it):", "",
                  "| File | shown: median (ms) | settled: median (ms) | per MiB, shown (s) | "
                  "opens |", "|---|---:|---:|---:|---:|"]
        for name, row in opening.items():
            if not row["shown"]:
                lines.append(f"| {name} | not shown within 30 s | | | {row.get('opens', '')} |")
                continue
            mib = row.get("bytes", 0) / 1024 / 1024
            label = (f"{row['lines']:,} lines, {mib:.1f} MiB" if "lines" in row
                     else f"{int(name):,} lines")
            per = f"{row['shown']['median'] / 1000 / mib:.3f}" if name == "large" else ""
            lines.append(f"| {label} | {row['shown']['median']:.0f} | "
                         f"{row['settled']['median']:.0f} | {per} | {row['shown']['n']} |")
    return lines
