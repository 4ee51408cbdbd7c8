#!/usr/bin/env python3
"""Where the editor's memory goes: the floor program's web process with the studio's page, and
with the page plus the editor (bench/peers.py's --floor-editor page), started in turn; each web
process's memory read from /proc/PID/smaps_rollup after it has been idle, by kind (anonymous:
the script heap, compiled code and other allocations; file-backed: libraries and caches), and the
difference between the two.

Usage: editor_memory.py --floor PATH --bundle build-bench/host/shell/editor.js [--runs N]
                        [--nice N] [--json OUT]
"""

import argparse
import json
import os
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

import peers

FIELDS = ("Rss", "Pss", "Pss_Anon", "Pss_File", "Pss_Shmem", "Anonymous", "Private_Dirty")


def web_process(root):
    for pid in peers.descendants(root):
        try:
            if Path(f"/proc/{pid}/comm").read_text().strip().startswith("WebKitWebProces"):
                return pid
        except OSError:
            pass
    return None


def rollup(pid):
    values = {}
    for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
        name, _, rest = line.partition(":")
        if name in FIELDS:
            values[name] = int(rest.split()[0]) / 1024
    return values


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
    xvfb, display = peers.start_xvfb()
    work = Path(tempfile.mkdtemp(prefix="jex-editor-memory-"))
    pages = {"floor": peers.PAGE,
             "floor_editor": peers.floor_editor_page(work / "page", Path(args.bundle))}
    env = dict(os.environ, DISPLAY=display, DBUS_SESSION_BUS_ADDRESS="disabled:",
               NO_AT_BRIDGE="1")
    readings = {name: [] for name in pages}
    try:
        for _ in range(args.runs):
            for name, page in pages.items():
                process = subprocess.Popen([str(Path(args.floor).resolve()), str(page)], env=env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                try:
                    pid = None
                    for _ in range(100):
                        pid = web_process(process.pid)
                        if pid:
                            break
                        time.sleep(0.1)
                    time.sleep(args.idle)
                    readings[name].append(rollup(pid))
                finally:
                    process.terminate()
                    process.wait()
    finally:
        xvfb.terminate()
        xvfb.wait()
    medians = {name: {field: statistics.median(r[field] for r in rows) for field in rows[0]}
               for name, rows in readings.items()}
    result = {"web_process_mib": medians,
              "editor_minus_floor_mib": {field: medians["floor_editor"][field]
                                         - medians["floor"][field]
                                         for field in medians["floor"]},
              "readings": readings, "load_average": os.getloadavg()[0]}
    text = json.dumps(result, indent=2)
    if args.json:
        Path(args.json).write_text(text)
    print(text)


if __name__ == "__main__":
    main()
