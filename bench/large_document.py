#!/usr/bin/env python3
"""How much a large document holds up the window's thread while it is typed in.

The page holds a 20 MiB program and is typed in for 8 s (a character every 250 ms, so the page
reports its text to the host about once a second, as it does during steady typing). Meanwhile
the page calls the bridge again and again; every call passes through the window's thread
twice, so a call that waits shows how long that thread was busy with something else. Reported:
the median, the 99th percentile and the longest round trip, and how many took over 50 ms.

Usage: large_document.py STUDIO [--mib N] [--json OUT]
"""

import argparse
import json
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "shell", "e2e"))

from harness import Display, Studio, fake_program, wait_for  # noqa: E402

SCRIPT = """
const mib = arguments[0];
const editor = document.getElementById('code-input');
const line = 'int value_' + 'x'.repeat(40) + ' = 42; /* padding to a long line */\\n';
editor.value = line.repeat(Math.ceil(mib * 1048576 / line.length));
editor.dispatchEvent(new Event('input', { bubbles: true }));
(async () => {
    const trips = [];
    const end = performance.now() + 8000;
    let typing = true;
    (async () => {
        while (typing) {
            const at = editor.value.length;
            editor.setRangeText('x', at, at, 'end');
            editor.dispatchEvent(new Event('input', { bubbles: true }));
            await new Promise((resolve) => setTimeout(resolve, 250));
        }
    })();
    while (performance.now() < end) {
        const t = performance.now();
        await hostBridge.invoke('get_jex_version').catch(() => {});
        trips.push(performance.now() - t);
    }
    typing = false;
    return trips;
})().then(done, (error) => done(String(error)));
"""


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("studio")
    parser.add_argument("--mib", type=int, default=20)
    parser.add_argument("--json")
    args = parser.parse_args()
    studio = Studio(None, studio=os.path.abspath(args.studio))
    studio.path_prepend = os.path.join(studio.tmp, "bin")
    fake_program(studio.path_prepend, "python3", "exit 0\n")
    fake_program(studio.path_prepend, "cc", "exit 1\n")
    with Display() as display:
        studio.display = display
        studio.__enter__()
        try:
            wait_for(lambda: studio.execute(
                "return document.getElementById('gpu-gflops').textContent") != "...", 30)
            time.sleep(1)
            trips = studio.execute_async(SCRIPT, args.mib, timeout=120)
        finally:
            studio.__exit__(None, None, None)
    if isinstance(trips, str):
        sys.exit(f"large document run failed: {trips}")
    summary = {
        "mib": args.mib,
        "calls": len(trips),
        "p50_ms": statistics.median(trips),
        "p99_ms": percentile(trips, 0.99),
        "max_ms": max(trips),
        "calls_over_50_ms": sum(1 for t in trips if t > 50),
    }
    text = json.dumps(summary, indent=2)
    if args.json:
        with open(args.json, "w") as out:
            out.write(text)
    print(text)


if __name__ == "__main__":
    main()
