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
            "- Display: Xvfb (software rendering); the studio's web process runs sandboxed"]


def verdict(ok):
    return "met" if ok else "**missed**"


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
             "## Machine", ""] + machine() + [""]

    studio = peers["studio"]
    lines += ["## Start to page ready", "",
              "From process start until the page script has run (median over the rounds; one "
              "warm-up round not counted). The studio runs its web process in the sandbox; "
              "`minibrowser_sandboxed` is the bare browser started with `--enable-sandbox`.", "",
              "| Program | Median (ms) | Studio ÷ program | Target | |",
              "|---|---:|---:|---|---|",
              f"| studio | {studio['ready_ms_median']:.0f} | | | |"]
    targets = {"minibrowser": 1.0, "minibrowser_sandboxed": 1.0, "chromium": 0.7}
    for name, limit in targets.items():
        if name in peers:
            ratio = studio["ready_ms_median"] / peers[name]["ready_ms_median"]
            lines.append(f"| {name} | {peers[name]['ready_ms_median']:.0f} | {ratio:.2f} | "
                         f"≤ {limit} | {verdict(ratio <= limit)} |")
    lines += ["", "## Memory with the page loaded and idle", "",
              "Proportional set size summed over every process of the program (UI, web, "
              "network, sandbox helpers), median over the rounds, three seconds after the page "
              "was ready, with every window at the studio's size (1400 × 925).", "",
              "| Program | PSS (MiB) | Studio − program (MiB) | Target | |",
              "|---|---:|---:|---|---|",
              f"| studio | {studio['pss_mib_median']:.1f} | | | |"]
    for name in ("minibrowser", "minibrowser_sandboxed", "chromium"):
        if name in peers:
            diff = studio["pss_mib_median"] - peers[name]["pss_mib_median"]
            bare = name.startswith("minibrowser")
            target = "≤ +10 MB" if bare else ""
            ok = verdict(diff * 1.048576 <= 10) if bare else ""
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
              f"| p50 (runs of ten) | {trip['p50_ms_runs_of_10']:.1f} | ≤ 0.3 | "
              f"{verdict(trip['p50_ms_runs_of_10'] <= 0.3)} | {floor['p50_ms_runs_of_10']:.1f} |",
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
