#!/usr/bin/env python3
"""Where the editor's memory goes: the floor program's web process with the studio's page, and
with the page plus the editor (bench/peers.py's --floor-editor page), started in turn; each web
process's memory read from /proc/PID/smaps_rollup after it has been idle, by kind (anonymous:
the script heap, compiled code and other allocations; file-backed: libraries and caches), and the
difference between the two; then the same with JavaScriptCore's JIT compilers off in both
(JSC_useJIT=false), which shows the compiled code's part.

Usage: editor_memory.py --floor PATH --bundle build-bench/host/shell/editor.js [--runs N]
                        [--nice N] [--json OUT]
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import peers

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests"))

from studio_driver import Display, smaps_rollup, wait_for, web_processes  # noqa: E402

FIELDS = ("Rss", "Pss", "Pss_Anon", "Pss_File", "Pss_Shmem", "Anonymous", "Private_Dirty")


def reading(pid):
    """The web process's memory by kind, in MiB."""
    values = smaps_rollup(pid)
    return {name: values.get(name, 0) / 1024 for name in FIELDS}


def measure(floor, pages, env, runs, idle):
    """Web process memory of the floor with each page, `runs` starts each, alternated."""
    readings = {name: [] for name in pages}
    for _ in range(runs):
        for name, page in pages.items():
            process = subprocess.Popen([floor, str(page)], env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                found = wait_for(lambda: web_processes(process.pid), 10)
                if not found:
                    raise RuntimeError("the floor's web process did not start within 10 s")
                # The reading is of the page at rest: a fixed idle time is the measure.
                time.sleep(idle)
                readings[name].append(reading(found[0]))
            finally:
                process.terminate()
                process.wait()
    medians = {name: {field: statistics.median(r[field] for r in rows) for field in FIELDS}
               for name, rows in readings.items()}
    return {"web_process_mib": medians,
            "editor_minus_floor_mib": {field: medians["floor_editor"][field]
                                       - medians["floor"][field] for field in FIELDS},
            "readings": readings}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--floor", required=True)
    parser.add_argument("--bundle", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--idle", type=float, default=3)
    parser.add_argument("--nice", type=int, default=0)
    parser.add_argument("--json")
    args = parser.parse_args()
    if args.nice:
        os.nice(-args.nice)
    work = Path(tempfile.mkdtemp(prefix="jex-editor-memory-"))
    pages = {"floor": peers.PAGE,
             "floor_editor": peers.floor_editor_page(work / "page", Path(args.bundle))}
    floor = str(Path(args.floor).resolve())
    with Display() as display:
        env = dict(os.environ, DISPLAY=display.name, DBUS_SESSION_BUS_ADDRESS="disabled:",
                   NO_AT_BRIDGE="1")
        result = {"as_it_runs": measure(floor, pages, env, args.runs, args.idle),
                  "without_jit": measure(floor, pages, dict(env, JSC_useJIT="false"), args.runs,
                                         args.idle),
                  "load_average": os.getloadavg()[0]}
    shutil.rmtree(work, ignore_errors=True)
    text = json.dumps(result, indent=2)
    if args.json:
        Path(args.json).write_text(text)
    print(text)


if __name__ == "__main__":
    main()
