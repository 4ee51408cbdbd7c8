#!/usr/bin/env python3
"""Writes RESULTS.md (to standard output) from the figures that bench/run.sh collected."""

import json
import os
import platform
import subprocess
import sys
from pathlib import Path

from report_startup import sandbox_summary, startup_sections
from report_editor import editor_sections

# Why memory is read two ways; measured while writing bench/peers.py.
MEMORY_NOTE = [
    "", "### Why PSS jumped under load", "",
    "PSS divides each page among all the processes on the machine that map it. Earlier rounds "
    "taken while other work ran read the studio at 208, 209, 142, 208, 140... MiB: the low "
    "readings are the rounds in which another WebKit program was running at that moment "
    "(another engineer's tests), sharing WebKit's and JavaScriptCore's library pages and so "
    "taking part of their cost off the studio. Checked directly: the floor read 193 MiB alone "
    "and 142 MiB while a MiniBrowser ran on another display, with the same processes counted "
    "(UI, web and network process, bubblewrap helpers, D-Bus proxy) and the same page; even "
    "its \"private\" memory fell, because a library page mapped by a second process is no "
    "longer private. No process was missing at the reading and none was still starting. So "
    "each reading now also gives the own set (distinct physical pages of the program's "
    "processes, from /proc/PID/pagemap, each counted once) which does not move with what "
    "else runs, and counts the foreign processes mapping WebKit's library at that moment "
    "(last column of the round table): a PSS from a round with foreign processes is low by "
    "their share. A run with other engineers' tests going on showed it round by round: the "
    "studio's PSS read 204.6, 139.7, 201.0, 205.9, 134.2 and 137.3 MiB (the low ones with 3, 6 "
    "and 9 foreign WebKit processes), the floor's 195.6 to 116.4 MiB, while their own sets "
    "read 227.1 to 228.5 and 223.7 to 224.2 MiB."]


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


def verdict(ok):
    return "met" if ok else "**missed**"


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
            f"- Session bus for every program: {bus}",
            f"- Priority: the programs under test ran at nice −{peers.get('nice', 0)}"
            + (" (ahead of other work on the shared machine)" if peers.get("nice") else "")]


def document_report_section(path):
    """One report of a large editor text on the window's thread (document_report_bench)."""
    if not path.exists():
        return []
    sizes = json.loads(path.read_text())
    lines = ["", "## A large document on the window's thread", "",
             "What one report of the editor's text costs the window's thread, which gets one about "
             "once a second while typing goes on (`build-bench/bench/document_report_bench`, "
             "median of 9). Before: the report parsed as JSON and the recovery copy encoded, "
             "written and flushed on the spot. After: the text taken as it comes and the copy "
             "handed to its own writer thread.", "",
             "| Document | before (ms) | after (ms) |", "|---|---:|---:|"]
    for size in sorted(sizes, key=lambda name: int(name.split()[0])):
        lines.append(f"| {size} | {sizes[size]['before_ms']:.1f} | {sizes[size]['after_ms']:.1f} |")
    return lines


def main():
    folder, stripped = Path(sys.argv[1]), Path(sys.argv[2])
    core = {b["name"]: b for b in json.loads((folder / "core.json").read_text())["benchmarks"]}
    trip = json.loads((folder / "round_trip.json").read_text())
    peers = json.loads((folder / "peers.json").read_text())
    size_kib = stripped.stat().st_size / 1024

    lines = ["# Benchmark results", "",
             "Regenerate with `bash bench/run.sh [ROUNDS]` (as root, so that the programs under "
             "test can be run ahead of other work and the own set can be read). Every figure "
             "below comes from this machine, each part from one run of it; programs were "
             "alternated within each round. Each part can also be run by itself:", "",
             "- start-up and memory: `python3 bench/peers.py --studio build-bench/host/jex-studio "
             "--floor build-bench/bench/startup_floor --runs 11 --nice 15` (`--no-peers` for the "
             "studio and the floor only; `--before PROGRAM` adds an older studio to the rounds; "
             "the targets `startup_floor` and `key_probe` are built with "
             "`cmake --build build-bench --target startup_floor key_probe`, never installed)",
             "- the same in the sandboxed state on a machine where WebKit would not sandbox "
             "(one with a `/.flatpak-info`): run it in a root without that file, such as the "
             "one `sandboxed-root.sh` sets up",
             "- the editor's share of that: `--floor-editor build-bench/host/shell/editor.js` adds "
             "the floor with the editor's bundle to the rounds",
             "- typing, a burst of typing and opening files in WebKitGTK: `/usr/bin/python3 "
             "bench/typing_webkit.py --studio build-bench/host/jex-studio --floor "
             "build-bench/bench/startup_floor --probe build-bench/bench/key_probe --keys 20 "
             "--nice 15` (`--shots DIR` saves a screenshot of each window as set up; "
             "`--virtual` adds the earlier virtualized prototype, `bench/virtual_editor.js`)",
             "- `bench/round_trip.py` and `build-bench/bench/core_bench` as before", "",
             "## Machine", ""] + machine() + load_summary(peers) + sandbox_summary(peers) + [""]

    timeouts = peers.get("timeouts", {})
    lines += startup_sections(peers)
    for name, count in timeouts.items():
        lines.append(f"\n{name}: {count} start(s) not ready within 30 s; each was made once "
                     "more.")
    lines += MEMORY_NOTE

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

    lines += document_report_section(folder / "document_report.json")
    lines += editor_sections(folder / "typing_webkit.json", peers, folder / "editor_costs.json",
                             Path(__file__).parent / "editor_variants.json",
                             Path(__file__).parent / "editor_memory.json",
                             Path(__file__).parent / "editor_later.json")

    lines += ["", "## Size", "",
              f"Stripped program: {size_kib:.0f} KiB (reported; there is no size target now "
              "that the features have grown)."]
    print("\n".join(lines))


if __name__ == "__main__":
    main()
