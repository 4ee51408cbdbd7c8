#!/usr/bin/env python3
"""Writes RESULTS.md (to standard output) from the figures that bench/run.sh collected."""

import json
import os
import platform
import subprocess
import sys
from pathlib import Path


def command_output(argv):
    try:
        return subprocess.run(argv, capture_output=True, text=True, check=False).stdout.strip()
    except OSError:
        return "not found"


def machine():
    cpu = "unknown"
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    memory = int(Path("/proc/meminfo").read_text().split()[1]) / 1024 / 1024
    webkit = command_output(["pkg-config", "--modversion", "webkit2gtk-4.1"])
    chromium = command_output(["chromium", "--version"])
    return [f"- CPU: {cpu}, {os.cpu_count()} cores; memory {memory:.0f} GiB",
            f"- {platform.system()} {platform.release()}, {command_output(['lsb_release', '-ds']) or 'Debian'}",
            f"- WebKitGTK {webkit}; {chromium}",
            "- Display: Xvfb (software rendering)"]


def sandbox_summary(peers):
    """What the run saw of the web-process sandbox that the studio asks for in every start."""
    seen = peers["studio"].get("web_process_sandboxed")
    if seen is None:
        return []
    if seen:
        return ["- Web-process sandbox: the studio's web process ran in a mount namespace of "
                "its own (bubblewrap)"]
    why = ""
    if Path("/.flatpak-info").exists():
        why = (": this machine has a `/.flatpak-info`, so WebKit takes itself to be inside "
               "Flatpak, finds no `flatpak-spawn` and starts the web process without bubblewrap")
    other = peers.get("minibrowser_sandboxed", {}).get("web_process_sandboxed")
    also = {True: "; `minibrowser_sandboxed` did get a sandbox",
            False: "; the same for `minibrowser_sandboxed`"}.get(other, "")
    return ["- Web-process sandbox: asked for, but **not in effect** in this run; the web "
            f"process shared the studio's mount namespace{why}{also}. Start-up times here "
            "therefore leave out the cost of bubblewrap"]


def verdict(ok):
    return "met" if ok else "**missed**"


# Stages of the start-up timeline, in the order a start goes through them, with what each means.
STAGES = [
    ("main", "program loaded, `main` entered (the dynamic linker's work before it)"),
    ("context built", "application context (icon, page table) built"),
    ("toolkit ready", "GTK initialised, display open"),
    ("web view created", "web context and web view created"),
    ("app activated", "GtkApplication registered and activated"),
    ("window built", "window, menu bar and icon built, window shown"),
    ("web process launching", "the page load launches the web process"),
    ("load requested", "page load requested"),
    ("window mapped", "window mapped by the X server"),
    ("load started", "web process up; document load started"),
    ("request /index.html", "document requested from the page scheme"),
    ("load committed", "document received"),
    ("request /main.js", "page script requested"),
    ("first call", "first host call from the page script"),
    ("page drawn", "first draw of the view after the document arrived"),
    ("load finished", "load finished"),
]


def timeline_table(columns):
    """columns: [(heading, {stage: ms})]; one row per stage that any column reached, in the
    order of the first column's times."""
    lines = ["| Stage | " + " | ".join(h for h, _ in columns) + " | What happened |",
             "|---|" + "---:|" * len(columns) + "---|"]

    def when(item):
        return next((timeline[item[0]] for _, timeline in columns if item[0] in timeline), 0)

    for stage, meaning in sorted(STAGES, key=when):
        if any(stage in timeline for _, timeline in columns):
            cells = [f"{timeline[stage]:.0f}" if stage in timeline else "" for _, timeline in columns]
            lines.append(f"| {stage} | " + " | ".join(cells) + f" | {meaning} |")
    return lines


def fixed_costs(studio):
    """How much of the studio's start is spent where every WebKitGTK program spends it."""
    t = studio.get("timeline", {})
    needed = ("main", "toolkit ready", "web process launching", "load started")
    if not all(stage in t for stage in needed):
        return []
    loading, toolkit = t["main"], t["toolkit ready"] - t["main"]
    web_process = t["load started"] - t["web process launching"]
    shared = loading + toolkit + web_process
    return ["", f"Of the studio's {studio['ready_ms_median']:.0f} ms, about {shared:.0f} ms "
            f"({shared / studio['ready_ms_median']:.0%}) go to stages that any WebKitGTK "
            f"program on this machine goes through in the same way: loading the program and its "
            f"libraries up to `main` ({loading:.0f} ms), GTK's initialisation, which opens the "
            f"display and loads the GL driver to pick its visuals ({toolkit:.0f} ms), and the "
            f"web process's own start until it begins the load ({web_process:.0f} ms: loading "
            "WebKit again, its EGL display with the same driver, fontconfig, the page "
            "object). The studio's own work is what lies between these stages and after them."]


def load_summary(peers):
    rounds = peers.get("load_average", {}).get("per_round", [])
    if not rounds:
        return []
    values = [value for pair in rounds for value in pair]
    cpus = peers["load_average"]["cpus"]
    bus = ("a private one" if peers.get("session_bus")
           else "none (`DBUS_SESSION_BUS_ADDRESS=disabled:`, as in the tests)")
    return [f"- Load while the start-up rounds ran: 1-minute load average {min(values):.1f} to "
            f"{max(values):.1f} on {cpus} cores (other work on the machine shares them)",
            f"- Session bus for every program: {bus}"]


def typing_section(path):
    """The typing figures of bench/page_typing.js, when it ran."""
    if not path.exists():
        return []
    typing = json.loads(path.read_text())
    lines = ["", "## Typing in a long source", "",
             f"Key press to the end of the next frame in headless Chromium {typing['chromium']}, "
             f"{typing['lines']:,} lines, caret in the middle, {typing['keys']} keys per row, for "
             "the page alone and with the shell's editor scripts (line numbers, diagnostic "
             "links), each in its own browser, alternated in blocks of ten keys. Frames are not "
             "held to 60 Hz. Processor time is that of the whole browser (every process and "
             "thread) per key: on a busy machine the latency mostly measures waiting for a "
             "processor, the processor time what the work costs. With the numbers the editor no "
             "longer wraps long lines, which changes the page's own work too; a figure below zero "
             "means the difference is within the spread between runs (a few ms on a shared "
             "machine). Target: the line numbers add under 2 ms per key (judged on processor "
             "time).", "",
             "| Keys | alone: median / p95 (ms) | with numbers: median / p95 (ms) | added, median "
             "(ms) | processor per key, alone / with (ms) | added (ms) | |",
             "|---|---:|---:|---:|---:|---:|---|"]
    for kind, row in typing["kinds"].items():
        off, on = row["without"], row["with"]
        lines.append(f"| {kind} | {off['median_ms']:.1f} / {off['p95_ms']:.1f} | "
                     f"{on['median_ms']:.1f} / {on['p95_ms']:.1f} | {row['cost_ms']:+.1f} | "
                     f"{off['cpu_ms_per_key']:.1f} / {on['cpu_ms_per_key']:.1f} | "
                     f"{row['cpu_cost_ms']:+.1f} | {verdict(row['cpu_cost_ms'] < 2)} |")
    return lines


def main():
    folder, stripped = Path(sys.argv[1]), Path(sys.argv[2])
    core = {b["name"]: b for b in json.loads((folder / "core.json").read_text())["benchmarks"]}
    trip = json.loads((folder / "round_trip.json").read_text())
    peers = json.loads((folder / "peers.json").read_text())
    size_kib = stripped.stat().st_size / 1024

    lines = ["# Benchmark results", "",
             "Regenerate with `bash bench/run.sh`. Every figure below comes from one run on this "
             "machine; peers were alternated with the studio within each round.", "",
             "## Machine", ""] + machine() + load_summary(peers) + sandbox_summary(peers) + [""]

    studio = peers["studio"]
    timeouts = peers.get("timeouts", {})
    rounds = len(studio["ready_ms"])
    lines += ["## Start to page ready", "",
              f"From process start until the page script has run, over {rounds} rounds (one "
              "warm-up round not counted). Each round starts every program once, back to back, "
              "so the studio's time divided by a peer's time in the same round is the figure "
              "that holds when the machine's load drifts; its median over the rounds is the "
              "paired ratio, the one the targets apply to. The ratio of the two medians is "
              "shown beside it. The studio asks for the web-process sandbox; "
              "`minibrowser_sandboxed` is the bare browser started with `--enable-sandbox`; "
              "`studio_before`, when present, is the studio before the start-up changes.", "",
              "| Program | Median (ms) | Ratio of medians | Paired ratio (range) | Target | |",
              "|---|---:|---:|---:|---|---|",
              f"| studio | {studio['ready_ms_median']:.0f} | | | | |"]
    peers = {name: value for name, value in peers.items() if name != "timeouts"}
    targets = {"studio_before": None, "minibrowser": 0.8, "minibrowser_sandboxed": None,
               "chromium": 0.7}
    for name, limit in targets.items():
        if name in peers:
            ratio = studio["ready_ms_median"] / peers[name]["ready_ms_median"]
            paired = peers[name]["paired_ratio"]
            target = f"≤ {limit}" if limit else ""
            ok = verdict(paired["median"] <= limit) if limit else ""
            lines.append(f"| {name} | {peers[name]['ready_ms_median']:.0f} | {ratio:.2f} | "
                         f"**{paired['median']:.2f}** ({paired['min']:.2f}–{paired['max']:.2f}) "
                         f"| {target} | {ok} |")

    for name, count in timeouts.items():
        lines.append(f"\n{name}: {count} start(s) not ready within 30 s; each was made once "
                     "more.")
    before_file = Path(__file__).resolve().parent / "startup_before.json"
    columns = [("after (ms)", studio.get("timeline", {}))]
    before_note = ""
    if "studio_before" in peers and "timeline" in peers["studio_before"]:
        columns.append(("before (ms)", peers["studio_before"]["timeline"]))
        before_note = "Before and after ran in the same rounds."
    elif before_file.exists():
        stored = json.loads(before_file.read_text())
        columns.append(("before (ms, stored)", stored["timeline"]))
        before_note = ("The before column is stored in `bench/startup_before.json` "
                       f"({stored['note']}); it was not measured in this run.")
    lines += ["", "## Start-up timeline", "",
              "One start from the moment the bench starts the process to the first host call, "
              "as the studio records it with `JEX_STUDIO_STARTUP_TRACE=FILE`: each stage is the "
              f"median over the {rounds} studio starts above, in ms after the start. "
              + before_note, ""] + timeline_table(columns) + fixed_costs(studio)
    lines += ["", "The studio requests its page before it registers the application and builds "
              "the window, so the web process starts while those run. Without a session bus "
              "the registration fails at once and the gain is small; on a desktop the "
              "registration is a series of synchronous calls on the bus, which no longer delay "
              "the page (`peers.py --no-peers --session-bus --before OLD` measures that case)."]
    lines += ["", "## Memory with the page loaded and idle", "",
              "Proportional set size summed over every process of the program (UI, web, "
              "network, sandbox helpers), median over the rounds, three seconds after the page "
              "was ready, with every window at the studio's size (1400 × 925).", "",
              "| Program | PSS (MiB) | Studio − program (MiB) | Target | |",
              "|---|---:|---:|---|---|",
              f"| studio | {studio['pss_mib_median']:.1f} | | | |"]
    for name in ("studio_before", "minibrowser", "minibrowser_sandboxed", "chromium"):
        if name in peers:
            diff = studio["pss_mib_median"] - peers[name]["pss_mib_median"]
            bare = name == "minibrowser"
            target = "≤ −60" if bare else ""
            ok = verdict(diff <= -60) if bare else ""
            lines.append(f"| {name} | {peers[name]['pss_mib_median']:.1f} | {diff:+.1f} | "
                         f"{target} | {ok} |")

    floor = trip["refused_at_once"]
    lines += ["", "## Bridge round trip", "",
              f"{trip['calls']} sequential `get_jex_version` calls timed in the page. WebKit's page "
              "clock ticks in whole milliseconds: single calls read 0, 1, 2... ms, so a p99 "
              "reading of 1 means under 2 ms. For the median the calls were also timed in runs "
              "of ten, which resolves 0.1 ms. The last column is the bridge alone: calls the "
              "shell refuses at once on its main thread, without going to the command worker.",
              "",
              "| Figure | ms | Target | | bridge alone |", "|---|---:|---|---|---:|",
              f"| mean over all calls | {trip['mean_ms']:.3f} | | | {floor['mean_ms']:.3f} |",
              f"| p50 (runs of ten) | {trip['p50_ms_runs_of_10']:.1f} | ≤ 0.4 | "
              f"{verdict(trip['p50_ms_runs_of_10'] <= 0.4)} | {floor['p50_ms_runs_of_10']:.1f} |",
              f"| p99 (single calls, 1 ms clock) | {trip['p99_ms_1ms_clock']:.0f} | ≤ 2 | "
              f"{verdict(round(trip['p99_ms_1ms_clock']) + 1 <= 2)} | {floor['p99_ms_1ms_clock']:.0f} |",
              f"| calls over 2 ms | {trip['calls_over_2_ms']} | | | {floor['calls_over_2_ms']} |",
              f"| slowest call | {trip['max_ms']:.0f} | | | {floor['max_ms']:.0f} |"]

    direct = core["python_direct/repeats:9/real_time_median"]["real_time"]
    host = core["transpile_via_host/repeats:9/real_time_median"]["real_time"]
    lines += ["", "## Host overhead per command", "",
              "`transpile_code` through the dispatcher against starting the same child directly "
              "with the same runner; the child is a no-op `python3` so the host's own work "
              "(argument check, lock, scratch-file write, decoding) stands out. Median of nine "
              "repetitions (Google Benchmark, wall time).", "",
              "| Path | µs |", "|---|---:|",
              f"| child started directly | {direct:.0f} |",
              f"| `transpile_code` via the dispatcher | {host:.0f} |",
              f"| added by the host | {host - direct:.0f} (target ≤ 2000: "
              f"{verdict(host - direct <= 2000)}) |",
              "", "A difference below zero means the host's share is smaller than the run-to-run "
              "noise of starting the child."]

    lines += ["", "## Page-file serving", "",
              "Path resolution plus Brotli decompression per request (Google Benchmark).", "",
              "| Request | µs per request |", "|---|---:|"]
    for name, label in (("serve/main_js", "`/main.js`"), ("serve/index_html", "`/` (markup and policy)"),
                        ("serve/styles_css", "`/styles.css?v=1`"), ("serve/fallback", "unknown path → markup")):
        lines.append(f"| {label} | {core[name]['real_time'] / 1000:.1f} |")
    lines.append(f"\nTarget for `/main.js`: ≤ 50 µs: "
                 f"{verdict(core['serve/main_js']['real_time'] / 1000 <= 50)}.")

    lines += typing_section(folder / "typing.json")

    lines += ["", "## Size", "",
              f"Stripped program: {size_kib:.0f} KiB (target ≤ 512 KB: {verdict(size_kib * 1.024 <= 512)})."]
    print("\n".join(lines))


if __name__ == "__main__":
    main()
