"""The start-up and memory part of RESULTS.md, from bench/peers.py's figures: the studio beside
the floor (bench/floor.c) and the peers, each with its web-process sandbox state."""

import statistics
from pathlib import Path

# Column order and headings of the comparison table.
PROGRAMS = [("studio", "studio"), ("studio_before", "studio before"), ("floor", "floor"),
            ("floor_editor", "floor + editor"), ("minibrowser", "MiniBrowser"), ("minibrowser_sandboxed", "MiniBrowser --enable-sandbox"),
            ("chromium", "Chromium app")]
READY_TARGET_MS = 25
OWN_SET_TARGET_MIB = 12
TRACED = ("studio", "studio_before", "floor", "floor_editor")

# Stages of the start-up timeline, in the order a start goes through them, with what each means.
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


# What the studio does in each interval that the floor does not; the figures are above.
STUDIO_WORK = [
    "What the studio does beyond the floor, interval by interval (the order of its start-up "
    "steps is fixed; only where a step's work is its own is there something to move):",
    "",
    "- *start → main*: loading a C++ program with more libraries (libstdc++, Brotli); a few ms.",
    "- *main → toolkit ready*: the application context on its own thread (page table, icon), "
    "then the same `gtk_init` as the floor; the program name the studio sets before it does "
    "not change its cost (checked with the floor given the same name).",
    "- *toolkit ready → load requested*: the document session (opening the recovery folder), "
    "the page scheme with its table, the user scripts (page bridge, the relay and the three "
    "shell scripts in the bridge world, the editor's bundle in the page's world) and style "
    "sheets and two message handlers, where the floor has one script and one handler.",
    "- *load requested → window mapped*: the GtkApplication's registration and activation and "
    "a window with menu bar and icon. The web process starts meanwhile, so this delays the "
    "page only as far as it takes a processor from the web process's start (2 cores here, "
    "with the web, network and bubblewrap processes starting at the same time).",
    "- *request /index.html → load committed*: the document with its policy header.",
    "- *request /main.js → first call*: the page script's call goes through the page-world "
    "bridge, an event, and the relay in the bridge world before it reaches the host; the "
    "floor's call goes straight to its handler.",
    "- *first call → page drawn*: at the document's end the editor's bundle (about 425 KB of "
    "minified script) is parsed and run, builds the editor over the page's text area and lays "
    "it out, and the shell scripts run (document watch, disk bar, panel divider), all before "
    "the first frame; the floor + editor column shows the editor's part of it alone.",
    "",
    "The processor-time table below shows how much work each program's processes did by the "
    "first call.",
]


def verdict(ok):
    return "met" if ok else "**missed**"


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


def sandbox_summary(peers):
    seen = peers["studio"].get("web_process_sandboxed")
    if seen is None:
        return []
    if seen:
        text = ("- Web-process sandbox: in effect for the studio (its web process ran in a "
                "mount namespace of its own, under bubblewrap)")
    else:
        text = ("- Web-process sandbox: asked for by the studio but **not in effect** in this "
                "run (its web process shared the studio's mount namespace")
        if Path("/.flatpak-info").exists():
            text += ("; this machine has a `/.flatpak-info`, so WebKit takes itself to be "
                     "inside Flatpak and starts the web process without bubblewrap; run under "
                     "`sandboxed-root.sh` for the sandboxed state")
        text += ")"
    return [text + ". Each column below says which state its program ran in; targets compare "
            "programs in the same state"]


def clean_pss_mib(program):
    """Median PSS over the rounds in which no foreign process mapped WebKit's library."""
    values = [pss for pss, foreign in zip(program.get("pss_kib", []),
                                          program.get("foreign_webkit", [])) if not foreign]
    return statistics.median(values) / 1024 if values else None


def comparison_table(peers):
    present = [(name, heading) for name, heading in PROGRAMS if name in peers]

    def row(label, cell):
        return f"| {label} | " + " | ".join(cell(peers[name], name) for name, _ in present) + " |"

    def ms(key):
        return lambda p, _: f"{p[key]:.0f}" if p.get(key) is not None else ""

    def mib(key):
        return lambda p, _: f"{p[key]:.1f}" if p.get(key) is not None else ""

    def ratio(p, name):
        if name == "studio" or "paired_ratio" not in p:
            return ""
        r = p["paired_ratio"]
        return f"{r['median']:.2f} ({r['min']:.2f}–{r['max']:.2f})"

    def foreign(p, _):
        counts = p.get("foreign_webkit") or []
        return f"{sum(1 for c in counts if c)} of {len(counts)}" if counts else ""

    lines = ["| | " + " | ".join(h for _, h in present) + " |",
             "|---|" + "---:|" * len(present),
             row("web-process sandbox", lambda p, _: sandbox_state(p)),
             row("ready: first frame and first answer (ms)", ms("ready_ms_median")),
             row("page script ran (ms)", lambda p, n: f"{p['script_ready_ms_median']:.0f}"
                 if "script_ready_ms_median" in p and n in TRACED
                 else f"{p['ready_ms_median']:.0f}"),
             row("studio ÷ program, page script ran, paired", ratio),
             row("processor time until the page script ran, all processes (ms)",
                 lambda p, _: f"{p['cpu_ms_median']['total']:.0f}" if "cpu_ms_median" in p
                 else ""),
             row("PSS (MiB)", mib("pss_mib_median")),
             row("PSS, rounds without foreign WebKit processes (MiB)",
                 lambda p, _: f"{clean_pss_mib(p):.1f}" if clean_pss_mib(p) else "–"),
             row("own set (MiB)", mib("own_set_mib_median")),
             row("rounds with foreign WebKit processes", foreign)]
    return lines


def targets(peers):
    studio = peers["studio"]
    gap = studio.get("minus_floor")
    if not gap:
        return []
    same = studio.get("web_process_sandboxed") == peers["floor"].get("web_process_sandboxed")
    lines = ["", "### Targets: studio − floor, paired round by round", "",
             "The floor asks for the sandbox as the studio does; in this run both were "
             + ("in the same state" if same else "**not** in the same state") + ".", "",
             "| Figure | median | range | Target | |", "|---|---:|---:|---|---|"]

    def line(label, key, unit, limit):
        figure = gap.get(key)
        if not figure:
            return
        ok = verdict(figure["median"] <= limit) if limit is not None else ""
        target = f"≤ {limit} {unit}" if limit is not None else ""
        lines.append(f"| {label} | {figure['median']:+.1f} {unit} | {figure['min']:+.1f} to "
                     f"{figure['max']:+.1f} | {target} | {ok} |")

    line("ready (first frame and first answer)", "ready_ms", "ms", READY_TARGET_MS)
    line("page script ran", "script_ready_ms", "ms", None)
    line("PSS", "pss_mib", "MiB", None)
    line("own set", "own_set_mib", "MiB", OWN_SET_TARGET_MIB)
    floor = peers["floor"]
    quiet = [i for i, (fa, fb) in enumerate(zip(studio["foreign_webkit"], floor["foreign_webkit"]))
             if not fa and not fb]
    if quiet and len(quiet) < len(studio["ready_ms"]):
        for key, field, scale in (("pss_clean_mib", "pss_kib", 1024),
                                  ("ready_clean_ms", "ready_ms", 1)):
            values = [(studio[field][i] - floor[field][i]) / scale for i in quiet]
            gap[key] = {"median": statistics.median(values), "min": min(values),
                        "max": max(values)}
        line(f"PSS, the {len(quiet)} rounds without foreign WebKit processes", "pss_clean_mib",
             "MiB", None)
        line(f"ready, the same {len(quiet)} rounds (less else running)", "ready_clean_ms", "ms",
             READY_TARGET_MS)
        lines += ["", "The start-up difference moves by ±100 ms from round to round on this "
                  "shared machine (mostly in when the web process gets going, *window mapped → "
                  "load started*), so its median over a few rounds is not settled: read the "
                  "all-round and the quieter-round figures together."]
    editor = peers.get("floor_editor", {}).get("minus_floor")
    if editor:
        lines += ["", "Where it goes: the floor with the studio's editor added (its bundle run "
                  "right after the page script, its style sheet after the page's; "
                  "`--floor-editor`) minus the floor, in the same rounds, is the editor's own "
                  "share; the studio minus that is the rest of the studio (bridge world, shell "
                  "scripts, menu bar, document session).", "",
                  "| Figure | editor (floor + editor − floor) | rest (studio − floor − editor) |",
                  "|---|---:|---:|"]
        for label, key, unit in (("ready", "ready_ms", "ms"), ("page script ran",
                                 "script_ready_ms", "ms"), ("PSS", "pss_mib", "MiB"),
                                 ("own set", "own_set_mib", "MiB")):
            if editor.get(key) and gap.get(key):
                lines.append(f"| {label} | {editor[key]['median']:+.1f} {unit} "
                             f"({editor[key]['min']:+.1f} to {editor[key]['max']:+.1f}) | "
                             f"{gap[key]['median'] - editor[key]['median']:+.1f} {unit} |")
    if "studio_before" not in peers:
        lines += ["", "No earlier studio ran in these rounds (`JEX_BENCH_BEFORE` unset), so "
                  "there is no before column."]
    if "studio_before" in peers and peers["studio_before"].get("minus_floor"):
        before = peers["studio_before"]["minus_floor"]
        lines += ["", f"The studio before this change, in the same rounds: ready "
                  f"{before['ready_ms']['median']:+.1f} ms and PSS "
                  f"{before['pss_mib']['median']:+.1f} MiB over the floor."]
    other = like_for_like(peers)
    if other:
        r = peers[other]["paired_ratio"]
        lines += ["", f"Like for like with the bare browser: `{other}` ran in the studio's "
                  f"sandbox state ({sandbox_state(studio)}); studio ÷ it, paired: "
                  f"**{r['median']:.2f}**; PSS {studio['pss_mib_median']:.1f} against "
                  f"{peers[other]['pss_mib_median']:.1f} MiB."]
    return lines


def timeline_table(columns):
    """columns: [(heading, {stage: ms})]; one row per stage that any column reached."""
    lines = ["| Stage | " + " | ".join(h for h, _ in columns) + " | What happened |",
             "|---|" + "---:|" * len(columns) + "---|"]

    def when(item):
        return next((timeline[item[0]] for _, timeline in columns if item[0] in timeline), 0)

    for stage, meaning in sorted(STAGES, key=when):
        if any(stage in timeline for _, timeline in columns):
            cells = [f"{timeline[stage]:.0f}" if stage in timeline else "" for _, timeline in columns]
            lines.append(f"| {stage} | " + " | ".join(cells) + f" | {meaning} |")
    return lines


def stage_gaps(studio, floor):
    """Where the studio's time goes, between the stages both programs reach: the studio's
    interval minus the floor's, in the order of the stages."""
    common = [stage for stage, _ in STAGES if stage in studio and stage in floor]
    common.sort(key=lambda stage: studio[stage])
    lines = ["| From → to | studio (ms) | floor (ms) | studio − floor (ms) |",
             "|---|---:|---:|---:|"]
    previous = None
    for stage in common:
        if previous is not None:
            a = studio[stage] - studio[previous]
            b = floor[stage] - floor[previous]
            lines.append(f"| {previous} → {stage} | {a:.0f} | {b:.0f} | {a - b:+.0f} |")
        else:
            lines.append(f"| start → {stage} | {studio[stage]:.0f} | {floor[stage]:.0f} | "
                         f"{studio[stage] - floor[stage]:+.0f} |")
        previous = stage
    return lines


def cpu_table(peers):
    """Processor time by process kind until the first call, studio beside floor."""
    names = [name for name in TRACED if "cpu_ms_median" in
             peers.get(name, {})]
    kinds = sorted({kind for name in names for kind in peers[name]["cpu_ms_median"]
                    if kind != "total"}, key=lambda k: -peers[names[0]]["cpu_ms_median"].get(k, 0))
    lines = ["| Process | " + " | ".join(f"{n} (ms)" for n in names) + " |",
             "|---|" + "---:|" * len(names)]
    for kind in kinds + ["total"]:
        lines.append(f"| {kind} | " + " | ".join(
            f"{peers[n]['cpu_ms_median'].get(kind, 0):.0f}" for n in names) + " |")
    return lines


def rounds_table(peers):
    load = peers.get("load_average", {}).get("per_round", [])
    names = [name for name in TRACED if name in peers]
    lines = ["| Round | load before / after | " + " | ".join(
        f"{n} ready (ms) | {n} PSS / own set (MiB)" for n in names) + " | foreign WebKit |",
        "|---:|---|" + "---:|---:|" * len(names) + "---:|"]
    for i, (before, after) in enumerate(load):
        cells = []
        for name in names:
            p = peers[name]
            own = p["own_set_kib"][i]
            cells += [f"{p['ready_ms'][i]:.0f}",
                      f"{p['pss_kib'][i] / 1024:.1f} / {own / 1024:.1f}" if own else
                      f"{p['pss_kib'][i] / 1024:.1f} / –"]
        foreign = max(peers[name]["foreign_webkit"][i] for name in names)
        lines.append(f"| {i + 1} | {before:.1f} / {after:.1f} | " + " | ".join(cells)
                     + f" | {foreign} |")
    return lines


def startup_sections(peers):
    studio = peers["studio"]
    rounds = len(studio["ready_ms"])
    lines = ["## Start-up and memory: studio, floor and peers", "",
             f"{rounds} rounds (one warm-up round not counted); each round starts every program "
             "once, back to back, so paired figures (round by round) hold when the machine's "
             "load drifts. The **floor** (`bench/floor.c`) is the least a program must do to "
             "show the studio's page the studio's way: GTK, one window of the studio's page "
             "size, one web view with the studio's web-context settings (its own context, the "
             "sandbox asked for, the document viewer's caches, no GPU compositing), the same "
             "three page files from memory on a custom scheme, and a bridge whose first call "
             "runs the same outside program. **Ready** (studio and floor) is when both the "
             "first frame after the document arrived is drawn and the page's first bridge "
             "call has been answered; the peers have no bridge, so they are compared on the "
             "moment the page script has run. **PSS** is the proportional set size over every "
             "process of the program, read after "
             f"{peers.get('idle_seconds', 3):.0f} s idle with the window at the studio's size; "
             "the **own set** counts each physical page the program's processes map once, "
             "whatever else runs (see below).", ""]
    lines += comparison_table(peers) + targets(peers)
    if "floor" in peers and "timeline" in peers["floor"]:
        columns = [("studio (ms)", studio.get("timeline", {}))]
        if "timeline" in peers.get("studio_before", {}):
            columns.append(("studio before (ms)", peers["studio_before"]["timeline"]))
        columns.append(("floor (ms)", peers["floor"]["timeline"]))
        if "timeline" in peers.get("floor_editor", {}):
            columns.append(("floor + editor (ms)", peers["floor_editor"]["timeline"]))
        lines += ["", "### Timeline, studio and floor side by side", "",
                  "Each stage is the median over the starts, in ms after the bench started the "
                  "process (`JEX_STUDIO_STARTUP_TRACE=FILE`; the floor records the same stages "
                  "under the same names).", ""] + timeline_table(columns)
        lines += ["", "Interval by interval (medians of the stages above, so the rows add up "
                  "to the last stage's difference):", ""]
        lines += stage_gaps(studio.get("timeline", {}), peers["floor"]["timeline"])
        lines += [""] + STUDIO_WORK
    if "cpu_ms_median" in studio and "floor" in peers:
        lines += ["", "### Processor time until the page script ran", "",
                  "Summed over every thread of each process (/proc/PID/task/*/schedstat), read "
                  "at the first call; medians over the starts. Unlike the times above it does "
                  "not grow when other work takes the processors, so it shows the work each "
                  "program does even on a busy machine.", ""] + cpu_table(peers)
    lines += ["", "### Round by round", ""] + rounds_table(peers)
    return lines
