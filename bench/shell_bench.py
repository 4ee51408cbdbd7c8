#!/usr/bin/env python3
"""Measures the studio's window shell under Xvfb:

- start to page ready: from the moment the process is started to the page's load event
  (median of several runs);
- memory: proportional set size (PSS) summed over the studio and all its processes (web
  process, network process...), from /proc/PID/smaps_rollup, a few seconds after start;
- bridge round trip: 1000 sequential get_jex_version calls timed in the page: p50 and p99
  (in the page clock's whole milliseconds) and the mean.

Usage: bench/shell_bench.py [PATH/TO/jex-studio] [RUNS]   (default build/host/jex-studio, 7)
Needs Xvfb and WebKitWebDriver (Debian: xvfb, webkit2gtk-driver).
"""

import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "shell", "e2e"))

from harness import Display, Studio, descendants  # noqa: E402

ROUND_TRIPS = """
(async () => {
    const times = [];
    for (let i = 0; i < 1000; i++) {
        const start = performance.now();
        await hostBridge.invoke('get_jex_version');
        times.push(performance.now() - start);
    }
    return times;
})().then(done, (error) => done(String(error)));
"""


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as comm:
            return comm.read().strip()
    except OSError:
        return "?"


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def one_run(display, studio_path, measure_all):
    with Studio(display, studio=studio_path) as studio:
        ready_ms = studio.execute("return performance.timing.loadEventEnd")
        start_to_ready = ready_ms - studio.started_ns() / 1e6
        if not measure_all:
            return start_to_ready, None, None
        time.sleep(3)  # let start-up work settle
        processes = {studio.pid} | descendants(studio.pid)
        memory = {pid: (process_name(pid), pss_kib(pid)) for pid in processes}
        times = studio.execute_async(ROUND_TRIPS, timeout=120)
        return start_to_ready, memory, times


def main():
    studio_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        HERE, "..", "build", "host", "jex-studio")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    studio_path = os.path.abspath(studio_path)
    starts = []
    with Display() as display:
        one_run(display, studio_path, False)  # warm the caches; not counted
        for run in range(runs):
            start, memory, times = one_run(display, studio_path, run == runs - 1)
            starts.append(start)
    print(f"start to page ready: median {statistics.median(starts):.0f} ms "
          f"(min {min(starts):.0f}, max {max(starts):.0f}, {runs} runs)")
    print(f"memory (PSS, all processes): {sum(kib for _, kib in memory.values()) / 1024:.1f} MiB")
    for name, kib in sorted(memory.values(), key=lambda item: -item[1]):
        if kib >= 1024:
            print(f"    {name:<24} {kib / 1024:7.1f} MiB")
    if isinstance(times, str):
        print(f"bridge round trip failed: {times}")
        return 1
    # The page's clock ticks in whole milliseconds (WebKit coarsens performance.now()), so the
    # percentiles are in whole ticks; the mean is exact.
    print(f"bridge round trip over {len(times)} calls: mean {statistics.fmean(times):.3f} ms, "
          f"p50 {percentile(times, 0.50):.0f} ms, p99 {percentile(times, 0.99):.0f} ms "
          f"(1 ms clock)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
