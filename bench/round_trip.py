#!/usr/bin/env python3
"""Bridge round trip: 1000 sequential get_jex_version calls from the page of the real studio.

WebKit coarsens the page clock (performance.now()) to whole milliseconds, so single calls cannot
be timed finer than that. The page therefore also times the calls in runs of ten, which gives
the per-call figure to a tenth of a millisecond; percentiles are reported for both. The mean
over all calls is exact. For comparison, the same is measured for calls that the shell refuses
at once on its main thread (a built-in name), which is the bridge's own cost.

Usage: round_trip.py STUDIO [--json OUT]
"""

import argparse
import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))

from studio_driver import Display, Studio, fake_program, wait_for  # noqa: E402

# `name` is called 1000 times in a row; a rejection counts as an answer too.
SCRIPT = """
const name = arguments[0];
(async () => {
    const single = [], grouped = [];
    const total0 = performance.now();
    for (let group = 0; group < 100; group++) {
        const start = performance.now();
        for (let i = 0; i < 10; i++) {
            const t = performance.now();
            await hostBridge.invoke(name).catch(() => {});
            single.push(performance.now() - t);
        }
        grouped.push((performance.now() - start) / 10);
    }
    return {single, grouped, total: performance.now() - total0};
})().then(done, (error) => done(String(error)));
"""


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def summarise(result):
    if isinstance(result, str):
        sys.exit(f"round trip failed: {result}")
    return {
        "calls": len(result["single"]),
        "mean_ms": result["total"] / len(result["single"]),
        "p50_ms_1ms_clock": percentile(result["single"], 0.50),
        "p99_ms_1ms_clock": percentile(result["single"], 0.99),
        "p50_ms_runs_of_10": percentile(result["grouped"], 0.50),
        "p99_ms_runs_of_10": percentile(result["grouped"], 0.99),
        "calls_over_2_ms": sum(1 for t in result["single"] if t > 2),
        "max_ms": max(result["single"]),
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("studio")
    parser.add_argument("--json")
    args = parser.parse_args()
    studio = Studio(None, studio=os.path.abspath(args.studio))
    # Outside programs that return at once: the page's start-up refresh must not hold the
    # command queue while the calls are timed.
    studio.path_prepend = os.path.join(studio.tmp, "bin")
    fake_program(studio.path_prepend, "python3", "exit 0\n")
    fake_program(studio.path_prepend, "cc", "exit 1\n")
    with Display() as display:
        studio.display = display
        studio.__enter__()
        try:
            # The start-up refresh has answered once the GPU tile shows anything but "...".
            wait_for(lambda: studio.execute(
                "return document.getElementById('gpu-gflops').textContent") != "...", 30)
            time.sleep(1)
            studio.execute_async(SCRIPT, "get_jex_version", timeout=120)  # warm-up, not counted
            result = studio.execute_async(SCRIPT, "get_jex_version", timeout=120)
            # The bridge alone: a built-in name is refused at once on the main thread, without
            # the trip to the command worker.
            floor = studio.execute_async(SCRIPT, "shell.ping", timeout=120)
        finally:
            studio.__exit__(None, None, None)
    summary = summarise(result)
    summary["refused_at_once"] = summarise(floor)
    text = json.dumps(summary, indent=2)
    if args.json:
        with open(args.json, "w") as out:
            out.write(text)
    print(text)


if __name__ == "__main__":
    main()
