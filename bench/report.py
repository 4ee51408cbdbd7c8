#!/usr/bin/env python3
"""Writes bench/RESULTS.md (to standard output) from the figures that bench/run.sh collected in
one folder: a one-screen summary (each figure, its target or peer, met or missed, the machine),
then the details of each part, then the earlier experiments (bench/earlier_experiments.md, kept
as written).

Usage: report.py FOLDER STRIPPED_PROGRAM [--quick]
       report.py --describe-machine   (the machine and commit, as FOLDER/machine.json holds them)
"""

import argparse
import datetime
import json
import os
import platform
import subprocess
import textwrap
from pathlib import Path

HERE = Path(__file__).resolve().parent

# Targets. The studio's start-up and memory against the floor showing the same page with the same
# editor (bench/floor.c); the editor's against the page without it (the floor with and without
# the editor, in the same rounds).
READY_TARGET_MS = 25
OWN_SET_TARGET_MIB = 12
EDITOR_READY_TARGET_MS = 60
EDITOR_OWN_SET_TARGET_MIB = 16
ROUND_TRIP_P50_TARGET_MS = 0.4
ROUND_TRIP_P99_TARGET_MS = 2
HOST_OVERHEAD_TARGET_US = 2000
SERVE_MAIN_JS_TARGET_US = 50
LETTER_TARGET_MS = 5
ENTER_TARGET_MS = 10
GROWTH_TARGET_MS = 0.5
BURST_TARGET_MS = 300
OPEN_TARGET_MS = 300
OPEN_LIMIT_S = 10

# Column order and headings of the start-up table.
PROGRAMS = [("studio", "studio"), ("studio_before", "studio before"), ("floor", "floor"),
            ("floor_editor", "floor + editor"), ("minibrowser", "MiniBrowser"),
            ("minibrowser_sandboxed", "MiniBrowser --enable-sandbox"),
            ("chromium", "Chromium app")]
TRACED = ("studio", "studio_before", "floor", "floor_editor")

# Stages of the start-up timeline, with what each means.
STAGES = [
    ("main", "program loaded, `main` entered (the dynamic linker's work before it)"),
    ("context built", "application context (icon, page table) built; the floor: page files read"),
    ("toolkit ready", "GTK initialised, display open"),
    ("web view created", "web context and web view created"),
    ("app activated", "GtkApplication registered and activated (studio only)"),
    ("window built", "window (studio: with menu bar and icon) built and shown"),
    ("web process launching", "the page load launches the web process"),
    ("load requested", "page load requested"),
    ("window mapped", "window mapped by the X server"),
    ("load started", "web process up; document load started"),
    ("request /index.html", "document requested from the page scheme"),
    ("load committed", "document received"),
    ("request /styles.css", "style sheet requested"),
    ("request /main.js", "page script requested"),
    ("first call", "first host call from the page script"),
    ("load finished", "load finished"),
    ("page drawn", "first draw of the view after the document arrived"),
]


# -- helpers ---------------------------------------------------------------------------------

def para(text):
    """A paragraph wrapped at 100 characters."""
    return textwrap.wrap(text, 100, break_long_words=False, break_on_hyphens=False)


def item(text):
    """A list item wrapped at 100 characters."""
    return textwrap.wrap("- " + text, 100, subsequent_indent="  ", break_long_words=False,
                         break_on_hyphens=False)


def verdict(ok):
    return "met" if ok else "**missed**"


def load(folder, name):
    path = folder / name
    return json.loads(path.read_text()) if path.exists() else None


def command_output(argv):
    try:
        return subprocess.run(argv, capture_output=True, text=True, check=False).stdout.strip()
    except OSError:
        return ""


def signed(value, unit, digits=1):
    return f"{value:+.{digits}f} {unit}"


# -- the machine -----------------------------------------------------------------------------

def machine_line():
    cpu = "unknown CPU"
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    memory = int(Path("/proc/meminfo").read_text().split()[1]) / 1024 / 1024
    system = command_output(["lsb_release", "-ds"]) or "Debian"
    webkit = command_output(["pkg-config", "--modversion", "webkit2gtk-4.1"]) or "unknown"
    return (f"{cpu}, {os.cpu_count()} cores, {memory:.0f} GiB; {system}, Linux "
            f"{platform.release()}; WebKitGTK {webkit}; "
            f"{command_output(['chromium', '--version']) or 'no Chromium'}; Xvfb (software "
            "rendering)")


def revision_line():
    commit = command_output(["git", "-C", str(HERE), "rev-parse", "--short", "HEAD"]) or "?"
    dirty = command_output(["git", "-C", str(HERE), "status", "--porcelain", "--", "."])
    date = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    return f"{date}, commit {commit}" + (" with local changes" if dirty else "")


def load_range(peers):
    rounds = (peers or {}).get("load_average", {}).get("per_round", [])
    values = [value for pair in rounds for value in pair]
    return f"{min(values):.1f} to {max(values):.1f}" if values else "not recorded"


# -- start-up and memory (bench/peers.py) ----------------------------------------------------

def sandbox_state(program):
    return {True: "sandboxed", False: "not sandboxed", None: "n/a"}[
        program.get("web_process_sandboxed")]


def like_for_like(peers):
    """The MiniBrowser run whose sandbox state is the studio's, or None."""
    state = peers["studio"].get("web_process_sandboxed")
    for name in ("minibrowser_sandboxed", "minibrowser"):
        if name in peers and peers[name].get("web_process_sandboxed") == state:
            return name
    return None


def gap(peers, name, key):
    """`name` minus the floor, paired round by round: {median, min, max}, or None."""
    return (peers.get(name, {}).get("minus_floor") or {}).get(key)


def startup_summary(peers):
    """Summary rows: (figure, measured, target or peer, verdict)."""
    rows = []
    # The studio's own share is what it adds to the floor with the same editor; the editor's is
    # what the editor adds to the floor. Each against its own target.
    for what, key, unit, studio_limit, editor_limit in (
            ("start-up (ready)", "ready_ms", "ms", READY_TARGET_MS, EDITOR_READY_TARGET_MS),
            ("memory (own set)", "own_set_mib", "MiB", OWN_SET_TARGET_MIB,
             EDITOR_OWN_SET_TARGET_MIB)):
        studio, editor = gap(peers, "studio", key), gap(peers, "floor_editor", key)
        if studio and editor:
            rest = studio["median"] - editor["median"]
            rows.append((f"Studio {what} − (floor + editor)",
                         signed(rest, unit) + " (paired medians)", f"≤ +{studio_limit} {unit}",
                         verdict(rest <= studio_limit)))
        elif studio:
            rows.append((f"Studio {what} − floor", signed(studio["median"], unit) +
                         " (paired median)", f"≤ +{studio_limit} {unit} and the editor's",
                         verdict(studio["median"] <= studio_limit)))
        if editor:
            rows.append((f"Editor {what}: floor + editor − floor",
                         signed(editor["median"], unit) + " (paired median)",
                         f"≤ +{editor_limit} {unit}", verdict(editor["median"] <= editor_limit)))
    editor = " with the editor" if peers.get("peers_with_editor") else ""
    # The bare browser in the studio's sandbox state, and Chromium; the rest in the details.
    for name in (like_for_like(peers), "chromium"):
        if "paired_ratio" not in peers.get(name, {}):
            continue
        label = dict(PROGRAMS)[name]
        ratio = peers[name]["paired_ratio"]["median"]
        rows.append((f"Start-up: studio ÷ {label}, same page{editor}",
                     f"× {ratio:.2f} (paired median)", "peer: ≤ × 1.00", verdict(ratio <= 1)))
        studio, other = peers["studio"]["pss_mib_median"], peers[name]["pss_mib_median"]
        rows.append((f"Memory (PSS): studio against {label}", f"{studio:.1f} MiB",
                     f"peer: {other:.1f} MiB", verdict(studio <= other)))
    return rows


def comparison_table(peers):
    present = [(name, heading) for name, heading in PROGRAMS if name in peers]

    def row(label, cell):
        return f"| {label} | " + " | ".join(cell(peers[name], name) for name, _ in present) + " |"

    def number(key, digits):
        return lambda p, _: f"{p[key]:.{digits}f}" if p.get(key) is not None else ""

    def ratio(p, name):
        if "paired_ratio" not in p:
            return ""
        r = p["paired_ratio"]
        return f"{r['median']:.2f} ({r['min']:.2f}–{r['max']:.2f})"

    def foreign(p, _):
        counts = p.get("foreign_webkit") or []
        return f"{sum(1 for c in counts if c)} of {len(counts)}" if counts else ""

    return ["| | " + " | ".join(h for _, h in present) + " |",
            "|---|" + "---:|" * len(present),
            row("web-process sandbox", lambda p, _: sandbox_state(p)),
            row("ready (ms)", number("ready_ms_median", 0)),
            row("page script ran (ms)", lambda p, n: f"{p['script_ready_ms_median']:.0f}"
                if n in TRACED else ""),
            row("studio ÷ program, ready, paired", ratio),
            row("processor time until the page script ran (ms)",
                lambda p, _: f"{p['cpu_ms_median']['total']:.0f}" if "cpu_ms_median" in p
                else ""),
            row("PSS (MiB)", number("pss_mib_median", 1)),
            row("own set (MiB)", number("own_set_mib_median", 1)),
            row("rounds with foreign WebKit processes", foreign)]


def difference_table(peers):
    """Studio − floor, floor + editor − floor, and the rest, paired round by round."""
    lines = ["| Figure | studio − floor | editor (floor + editor − floor) | rest of the studio |",
             "|---|---:|---:|---:|"]
    for label, key, unit in (("ready", "ready_ms", "ms"), ("page script ran", "script_ready_ms",
                             "ms"), ("PSS", "pss_mib", "MiB"), ("own set", "own_set_mib", "MiB")):
        studio, editor = gap(peers, "studio", key), gap(peers, "floor_editor", key)
        if not studio:
            continue
        cells = [f"{signed(studio['median'], unit)} ({studio['min']:+.1f} to "
                 f"{studio['max']:+.1f})"]
        if editor:
            cells += [f"{signed(editor['median'], unit)} ({editor['min']:+.1f} to "
                      f"{editor['max']:+.1f})", signed(studio["median"] - editor["median"], unit)]
        else:
            cells += ["", ""]
        lines.append(f"| {label} | " + " | ".join(cells) + " |")
    return lines


def timeline_table(columns):
    """columns: [(heading, {stage: ms})]; one row per stage that any column reached."""
    lines = ["| Stage | " + " | ".join(h for h, _ in columns) + " | What happened |",
             "|---|" + "---:|" * len(columns) + "---|"]

    def when(entry):
        return next((timeline[entry[0]] for _, timeline in columns if entry[0] in timeline), 0)

    for stage, meaning in sorted(STAGES, key=when):
        if any(stage in timeline for _, timeline in columns):
            cells = [f"{t[stage]:.0f}" if stage in t else "" for _, t in columns]
            lines.append(f"| {stage} | " + " | ".join(cells) + f" | {meaning} |")
    return lines


def cpu_table(peers):
    names = [name for name in TRACED if "cpu_ms_median" in peers.get(name, {})]
    if not names:
        return []
    first = peers[names[0]]["cpu_ms_median"]
    kinds = sorted({kind for name in names for kind in peers[name]["cpu_ms_median"]
                    if kind != "total"}, key=lambda kind: -first.get(kind, 0))
    lines = ["| Process | " + " | ".join(f"{name} (ms)" for name in names) + " |",
             "|---|" + "---:|" * len(names)]
    for kind in kinds + ["total"]:
        lines.append(f"| {kind} | " + " | ".join(
            f"{peers[name]['cpu_ms_median'].get(kind, 0):.0f}" for name in names) + " |")
    return lines


def rounds_table(peers):
    rounds = peers.get("load_average", {}).get("per_round", [])
    names = [name for name in TRACED if name in peers]
    lines = ["| Round | load before / after | " + " | ".join(
        f"{name} ready (ms) | {name} PSS / own set (MiB)" for name in names)
        + " | foreign WebKit |", "|---:|---|" + "---:|---:|" * len(names) + "---:|"]
    for i, (before, after) in enumerate(rounds):
        cells = []
        for name in names:
            p = peers[name]
            own = p["own_set_kib"][i]
            cells += [f"{p['ready_ms'][i]:.0f}", f"{p['pss_kib'][i] / 1024:.1f} / "
                      + (f"{own / 1024:.1f}" if own else "–")]
        foreign = max(peers[name]["foreign_webkit"][i] for name in names)
        lines.append(f"| {i + 1} | {before:.1f} / {after:.1f} | " + " | ".join(cells)
                     + f" | {foreign} |")
    return lines


def startup_section(peers):
    studio = peers["studio"]
    rounds = len(studio["ready_ms"])
    peer_page = ("the studio's page with its editor (the editor's bundle right after the page "
                 "script, its style sheet after the page's), as the floor + editor shows it"
                 if peers.get("peers_with_editor") else "the studio's page without the editor")
    # Runs before the peers were given a frame to draw took their ready at the page script.
    peer_ready = ("the frame after the page script ran" if peers.get("peer_ready_after_frame")
                  else "the page script having run (the studio's ratio to them too)")
    lines = ["## Start-up and memory", ""]
    lines += para(
        f"`bench/peers.py`: {rounds} rounds (one warm-up round not counted); each round starts "
        "every program once, back to back, so paired figures (round by round) hold when the "
        "machine's load drifts. The **floor** (`bench/floor.c`) is the least a program must do "
        "to show the studio's page the studio's way: GTK, one window of the studio's size, one "
        "web view with the studio's web-context settings, the same page files from memory on a "
        "custom scheme, and a bridge whose first call runs the same outside program; the "
        "**floor + editor** adds the studio's editor to that page. **Ready** is when both the "
        "first frame after the document arrived is drawn and the page's first bridge call has "
        f"been answered; the peers show {peer_page}, and their ready is {peer_ready} (they "
        "have no bridge). **PSS** is the proportional set size over every "
        f"process of the program, read after {peers.get('idle_seconds', 3):.0f} s idle; the "
        "**own set** counts each physical page the program's processes map once, whatever else "
        "runs (PSS moves with other WebKit programs on the machine: see *Earlier "
        "experiments*).")
    lines += [""] + comparison_table(peers)
    missing = peers.get("peer_starts_without_editor", 0)
    if missing:
        lines += ["", f"**{missing} start(s) of the peers showed no editor** (its bundle failed "
                  "in that browser): their figures are not like for like."]
    lines += ["", "Paired round by round, the studio and the editor over the floor:", ""]
    lines += difference_table(peers)
    other = like_for_like(peers)
    if other:
        lines += [""] + para(f"Like for like with the bare browser: `{other}` ran in the studio's "
                             f"sandbox state ({sandbox_state(studio)}).")
    if "timeline" in peers.get("floor", {}):
        columns = [("studio (ms)", studio.get("timeline", {}))]
        for name, heading in (("studio_before", "studio before (ms)"), ("floor", "floor (ms)"),
                              ("floor_editor", "floor + editor (ms)")):
            if "timeline" in peers.get(name, {}):
                columns.append((heading, peers[name]["timeline"]))
        lines += ["", "### Timeline", ""] + para(
            "Each stage is the median over the starts, in ms after the bench started the process "
            "(`JEX_STUDIO_STARTUP_TRACE=FILE`; the floor records the same stages under the same "
            "names).") + [""] + timeline_table(columns)
    cpu = cpu_table(peers)
    if cpu:
        lines += ["", "### Processor time until the page script ran", ""] + para(
            "Summed over every thread of each process (/proc/PID/task/*/schedstat), read at the "
            "first call; medians over the starts. It does not grow when other work takes the "
            "processors.") + [""] + cpu
    lines += ["", "### Round by round", ""] + rounds_table(peers)
    for name, count in peers.get("timeouts", {}).items():
        lines += ["", f"{name}: {count} start(s) not ready within 30 s; each was made once more."]
    return lines


# -- the bridge, the core and the window's thread ---------------------------------------------

def round_trip_rows(trip):
    p50, p99 = trip["p50_ms_runs_of_10"], trip["p99_ms_1ms_clock"]
    return [("Bridge round trip, p50", f"{p50:.1f} ms", f"≤ {ROUND_TRIP_P50_TARGET_MS} ms",
             verdict(p50 <= ROUND_TRIP_P50_TARGET_MS)),
            # The page clock ticks in whole ms: a reading of 1 means under 2 ms.
            ("Bridge round trip, p99", f"{p99:.0f} ms (1 ms clock)",
             f"≤ {ROUND_TRIP_P99_TARGET_MS} ms",
             verdict(round(p99) + 1 <= ROUND_TRIP_P99_TARGET_MS))]


def round_trip_section(trip):
    alone = trip["refused_at_once"]
    return ["", "## Bridge round trip", ""] + para(
        f"`bench/round_trip.py`: {trip['calls']} sequential `get_jex_version` calls timed in the "
        "page. WebKit's page clock ticks in whole milliseconds, so a p99 reading of 1 means under "
        "2 ms; for the median the calls were also timed in runs of ten, which resolves 0.1 ms. "
        "The last column is the bridge alone: calls the shell refuses at once on its main "
        "thread.") + [
        "", "| Figure | ms | bridge alone |", "|---|---:|---:|",
        f"| mean over all calls | {trip['mean_ms']:.3f} | {alone['mean_ms']:.3f} |",
        f"| p50 (runs of ten) | {trip['p50_ms_runs_of_10']:.1f} | "
        f"{alone['p50_ms_runs_of_10']:.1f} |",
        f"| p99 (single calls, 1 ms clock) | {trip['p99_ms_1ms_clock']:.0f} | "
        f"{alone['p99_ms_1ms_clock']:.0f} |",
        f"| calls over 2 ms | {trip['calls_over_2_ms']} | {alone['calls_over_2_ms']} |",
        f"| slowest call | {trip['max_ms']:.0f} | {alone['max_ms']:.0f} |"]


def core_figures(core):
    benchmarks = {b["name"]: b for b in core["benchmarks"]}
    direct = benchmarks["python_direct/repeats:9/real_time_median"]["real_time"]
    host = benchmarks["transpile_via_host/repeats:9/real_time_median"]["real_time"]
    serve = {name: benchmarks[name]["real_time"] / 1000 for name in
             ("serve/main_js", "serve/index_html", "serve/styles_css", "serve/fallback")}
    return direct, host, serve


def core_rows(core):
    direct, host, serve = core_figures(core)
    added = host - direct
    # Below zero, the host's share is lost in the noise of starting the child.
    measured = f"{added:.0f} µs" if added >= 0 else f"below the noise ({added:.0f} µs)"
    return [("Host overhead per command", measured,
             f"≤ {HOST_OVERHEAD_TARGET_US} µs", verdict(added <= HOST_OVERHEAD_TARGET_US)),
            ("Serving `/main.js` (resolve + decompress)", f"{serve['serve/main_js']:.1f} µs",
             f"≤ {SERVE_MAIN_JS_TARGET_US} µs",
             verdict(serve["serve/main_js"] <= SERVE_MAIN_JS_TARGET_US))]


def core_section(core):
    direct, host, serve = core_figures(core)
    lines = ["", "## Host overhead per command", ""] + para(
        "`build-bench/bench/core_bench` (Google Benchmark, wall time, median of nine): "
        "`transpile_code` through the dispatcher against starting the same no-op `python3` "
        "directly with the same runner, so the host's own work (argument check, lock, "
        "scratch-file write, decoding) stands out. Below zero means the host's share is smaller "
        "than the noise of starting the child.") + [
        "", "| Path | µs |", "|---|---:|", f"| child started directly | {direct:.0f} |",
        f"| `transpile_code` via the dispatcher | {host:.0f} |",
        f"| added by the host | {host - direct:.0f} |"]
    lines += ["", "## Page-file serving", "", "Path resolution plus Brotli decompression per "
              "request (Google Benchmark).", "", "| Request | µs per request |", "|---|---:|"]
    for name, label in (("serve/main_js", "`/main.js`"), ("serve/index_html", "`/` (markup and "
                        "policy)"), ("serve/styles_css", "`/styles.css?v=1`"),
                        ("serve/fallback", "unknown path → markup")):
        lines.append(f"| {label} | {serve[name]:.1f} |")
    return lines


def document_report_section(sizes):
    lines = ["", "## A large document on the window's thread", ""] + para(
        "`build-bench/bench/document_report_bench`, median of 9: what one report of the "
        "editor's text costs the window's thread, which gets one about once a second while "
        "typing goes on. Before: the report parsed as JSON and the recovery copy encoded, "
        "written and flushed on the spot. After: the text taken as it comes and the copy handed "
        "to its own writer thread.") + ["", "| Document | before (ms) | after (ms) |",
                                        "|---|---:|---:|"]
    for size in sorted(sizes, key=lambda name: int(name.split()[0])):
        lines.append(f"| {size} | {sizes[size]['before_ms']:.1f} | "
                     f"{sizes[size]['after_ms']:.1f} |")
    return lines


# -- typing and opening (bench/typing_webkit.py) ----------------------------------------------

def reference(typing, sizes, at, kind):
    """The bare text area's median with the fewest lines at that place and key."""
    row = typing.get(str(min(sizes)), {}).get(at, {}).get(kind, {}).get("bare")
    return row["median"] if row else None


def growth_per_1000(typing, sizes, name):
    small, large = str(min(sizes)), str(max(sizes))
    span = (max(sizes) - min(sizes)) / 1000
    out = {}
    for at in ("top", "middle", "end"):
        a = typing.get(small, {}).get(at, {}).get("letter", {}).get(name)
        b = typing.get(large, {}).get(at, {}).get("letter", {}).get(name)
        if a and b and span:
            out[at] = (b["median"] - a["median"]) / span
    return out


def typing_rows(data):
    typing, sizes = data["typing"], data["sizes"]
    rows = []
    for kind, limit in (("letter", LETTER_TARGET_MS), ("Enter", ENTER_TARGET_MS)):
        gaps = [typing[str(size)][at][kind]["studio"]["median"]
                - reference(typing, sizes, at, kind)
                for size in sizes for at in typing.get(str(size), {})
                if typing[str(size)][at].get(kind, {}).get("studio")
                and reference(typing, sizes, at, kind) is not None]
        if gaps:
            within = sum(1 for g in gaps if g <= limit)
            rows.append((f"Typing a{'n' if kind == 'Enter' else ''} {kind}: studio − bare text "
                         f"area at {min(sizes):,} lines", f"{min(gaps):+.1f} to {max(gaps):+.1f} "
                         f"ms ({within} of {len(gaps)} cells)", f"≤ +{limit} ms in every cell",
                         verdict(within == len(gaps))))
    growth = growth_per_1000(typing, sizes, "studio")
    if growth:
        worst = max(growth.values())
        rows.append(("Typing: growth per 1,000 lines (letters)", f"{worst:+.2f} ms (worst place)",
                     f"≤ {GROWTH_TARGET_MS} ms", verdict(worst <= GROWTH_TARGET_MS)))
    burst = data.get("bursts", {}).get("studio", {}).get("after_last_key")
    if burst:
        rows.append((f"A burst of {data['burst']['keys']} letters settles after the last key",
                     f"{burst['median']:.0f} ms", f"≤ {BURST_TARGET_MS} ms",
                     verdict(burst["median"] <= BURST_TARGET_MS)))
    opening = data.get("opening", {})
    ten = opening.get("10000", {}).get("settled")
    if ten:
        rows.append(("File › Open of 10,000 lines, shown in colour", f"{ten['median']:.0f} ms",
                     f"≤ {OPEN_TARGET_MS} ms", verdict(ten["median"] <= OPEN_TARGET_MS)))
    large = opening.get("large", {})
    if large:
        shown = large.get("shown")
        seconds = shown["median"] / 1000 if shown else None
        rows.append((f"File › Open of {large['bytes'] / 1024 / 1024:.1f} MiB",
                     f"{seconds:.2f} s" if shown else "not shown in 30 s",
                     f"≤ {OPEN_LIMIT_S / 2:.0f} s (half the host's limit)",
                     verdict(bool(shown) and seconds <= OPEN_LIMIT_S / 2)))
    return rows


def typing_section(data):
    typing, sizes = data["typing"], data["sizes"]
    loads = data["load_average"]["per_block"] or [0]
    lines = ["", "## The editor: typing and opening", ""] + para(
        "`bench/typing_webkit.py`: a key sent through XTest, then the editor's text region read "
        "about every millisecond (`bench/key_probe.c`, MIT-SHM) until its pixels change. The "
        "studio (its text set through the page, the caret put by the editor's Go to Line bar) "
        "and a bare text area (the studio's style sheet, in the editor's place and size, in the "
        "floor program) are open side by side and alternated in blocks of ten keys. Software "
        f"rendering under Xvfb: only the comparison counts. {data['keys']} keys per cell; load "
        f"average {min(loads):.1f} to {max(loads):.1f}; the programs at nice "
        f"−{data.get('nice', 0)}.") + [
        "", "| Lines | Caret | Key | studio: median / p95 (ms) | bare: median / p95 (ms) | "
        f"studio − bare at {min(sizes):,} lines (ms) | studio − bare, same size (ms) |",
        "|---:|---|---|---:|---:|---:|---:|"]
    for count in sizes:
        for at, kinds in typing.get(str(count), {}).items():
            for kind, row in kinds.items():
                s, b = row.get("studio"), row.get("bare")
                if not s or not b:
                    continue
                ref = reference(typing, sizes, at, kind)
                lines.append(f"| {count:,} | {at} | {kind} | {s['median']:.1f} / {s['p95']:.1f} "
                             f"| {b['median']:.1f} / {b['p95']:.1f} | {s['median'] - ref:+.1f} "
                             f"| {s['median'] - b['median']:+.1f} |")
    studio, bare = growth_per_1000(typing, sizes, "studio"), growth_per_1000(typing, sizes, "bare")
    if studio:
        lines += ["", f"Growth per 1,000 lines (letters, {min(sizes):,} to {max(sizes):,} lines):",
                  "", "| Caret | studio (ms) | bare text area (ms) |", "|---|---:|---:|"]
        lines += [f"| {at} | {v:+.2f} | {bare.get(at, 0):+.2f} |" for at, v in studio.items()]
    if data.get("bursts"):
        b = data["burst"]
        lines += [""] + para(
            f"A burst: {b['keys']} letters, one every {b['interval_ms']} ms, caret in the "
            f"{b['at']} of {b['lines']:,} lines; the time from the last key to the last change "
            "before the text region stayed still for 150 ms.") + [
            "", "| | after the last key: median / p95 (ms) | bursts |", "|---|---:|---:|"]
        for name, row in data["bursts"].items():
            after = row["after_last_key"]
            if after:
                lines.append(f"| {'bare text area' if name == 'bare' else name} | "
                             f"{after['median']:.0f} / {after['p95']:.0f} | {after['n']} |")
    if data.get("opening"):
        lines += [""] + para(
            "Opening a file in the studio (File › Open, from the Enter that confirms the chooser "
            "to the editor's first lines changing; settled: the last change before they stayed "
            "still for 150 ms, colours included):") + [
            "", "| File | shown: median (ms) | settled: median (ms) | opens |",
            "|---|---:|---:|---:|"]
        for name, row in data["opening"].items():
            label = f"{row['lines']:,} lines, {row['bytes'] / 1024 / 1024:.1f} MiB"
            if not row["shown"]:
                lines.append(f"| {label} | not shown within 30 s | | {row['opens']} |")
                continue
            lines.append(f"| {label} | {row['shown']['median']:.0f} | "
                         f"{row['settled']['median']:.0f} | {row['shown']['n']} |")
    return lines


# -- the editor's start-up and memory (editor_costs.py, editor_memory.py) -----------------------

def costs_section(costs, memory):
    m = costs["medians"]
    lines = ["", "## The editor: start-up and memory", ""] + para(
        f"`bench/editor_costs.py`, medians of {len(costs['runs'])} fresh studios: the editor's "
        "bundle parsed (sent as the body of a function never called, against a comment of the "
        "same length) and run over a second text area, timed with the page's clock; then whole "
        "texts put in the way the host puts an opened file's, until the next frame.") + [
        "", "| Step | ms |", "|---|---:|",
        f"| parse the bundle ({costs['bundle_bytes'] / 1000:.0f} KB, "
        f"{costs['bundle_gzip_bytes'] / 1000:.0f} KB gzip) | {m['parse_ms']:.1f} |",
        f"| run it: modules set up, the editor built | {m['run_ms']:.1f} |"]
    for key, label in (("10000_lines", "a text of 10,000 lines"), ("20_mib", "a text of 20 MiB"),
                       ("name_100_kb", "one line of one 100 kB name"),
                       ("name_1_mb", "one line of one 1 MB name")):
        if f"shown_{key}_ms" in m:
            lines.append(f"| put {label}: handled / next frame | "
                         f"{m[f'set_text_{key}_ms']:.0f} / {m[f'shown_{key}_ms']:.0f} |")
    if memory:
        a = memory["as_it_runs"]["editor_minus_floor_mib"]
        b = memory["without_jit"]["editor_minus_floor_mib"]
        lines += [""] + para(
            "`bench/editor_memory.py`: the floor's web process with the page and with the page "
            "and the editor, read from /proc/PID/smaps_rollup after it has been idle (medians "
            "of "
            f"{len(memory['as_it_runs']['readings']['floor'])} starts each), as it runs and "
            "with JavaScriptCore's JIT compilers off (`JSC_useJIT=false`).") + [
            "", "| Web process, editor − no editor (MiB) | as it runs | JIT off |",
            "|---|---:|---:|",
            f"| resident | {a['Rss']:+.1f} | {b['Rss']:+.1f} |",
            f"| anonymous (script heap, bytecode, compiled code, DOM) | {a['Anonymous']:+.1f} | "
            f"{b['Anonymous']:+.1f} |",
            f"| file-backed (more of WebKit's own library pages in use) | "
            f"{a['Rss'] - a['Anonymous']:+.1f} | {b['Rss'] - b['Anonymous']:+.1f} |"]
    return lines


# -- the whole ----------------------------------------------------------------------------------

def summary(rows, peers, run, quick):
    lines = ["# Benchmark results", ""]
    if quick:
        lines += ["**A quick run (`JEX_BENCH_QUICK=1`): checks that the bench works; its figures "
                  "are not results.**", ""]
    lines += ["| Figure | Measured | Target or peer | |", "|---|---:|---|---|"]
    lines += [f"| {figure} | {measured} | {target} | {result} |"
              for figure, measured, target, result in rows]
    lines += [""] + para(f"Machine: {run['machine']}. Measured {run['measured']}; load average "
                         f"{load_range(peers)} during the start-up rounds.")
    lines += [""] + para(
        "Every figure above and below comes from one run of `bash bench/run.sh [ROUNDS]` (as "
        "root, so that the programs under test run ahead of other work and the own set can be "
        "read); its raw figures are left in the build tree's `bench-results/` "
        "(`build-bench/bench-results/` by default). Each part is one script, named in its "
        "section: `--help` gives its options, and run.sh shows how it is called.")
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder", type=Path, nargs="?")
    parser.add_argument("stripped", type=Path, nargs="?")
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--describe-machine", action="store_true")
    args = parser.parse_args()
    if args.describe_machine:
        print(json.dumps({"machine": machine_line(), "measured": revision_line()}, indent=2))
        return
    if not args.stripped:
        parser.error("FOLDER and STRIPPED_PROGRAM are needed")
    peers = load(args.folder, "peers.json")
    trip = load(args.folder, "round_trip.json")
    core = load(args.folder, "core.json")
    sizes = load(args.folder, "document_report.json")
    typing = load(args.folder, "typing_webkit.json")
    costs = load(args.folder, "editor_costs.json")
    memory = load(args.folder, "editor_memory.json")

    rows, details = [], []
    if peers:
        rows += startup_summary(peers)
        details += startup_section(peers)
    if trip:
        rows += round_trip_rows(trip)
        details += round_trip_section(trip)
    if core:
        rows += core_rows(core)
        details += core_section(core)
    if sizes:
        largest = max(sizes, key=lambda name: int(name.split()[0]))
        rows.append((f"A report of {largest} on the window's thread",
                     f"{sizes[largest]['after_ms']:.1f} ms", "no target", ""))
        details += document_report_section(sizes)
    if typing:
        rows += typing_rows(typing)
        details += typing_section(typing)
    if costs:
        details += costs_section(costs, memory)
    size_kib = args.stripped.stat().st_size / 1024
    rows.append(("Stripped program", f"{size_kib:.0f} KiB", "no target", ""))

    # The machine and the commit of the run: recorded with its figures, else this machine now.
    run = load(args.folder, "machine.json") or {"machine": machine_line(),
                                                 "measured": revision_line()}
    lines = summary(rows, peers, run, args.quick) + [""] + details
    lines += ["", "## Size", "", f"Stripped program: {size_kib:.0f} KiB.", ""]
    # The earlier experiments one heading level down, as a part of this file.
    lines += ["#" + line if line.startswith("#") else line
              for line in (HERE / "earlier_experiments.md").read_text().splitlines()]
    print("\n".join(lines))


if __name__ == "__main__":
    main()
