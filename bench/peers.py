#!/usr/bin/env python3
"""Start-to-page-ready time and memory of the studio against two peers that show the same page.

Peers: WebKitGTK's own MiniBrowser (the bare browser on the studio's engine) and Chromium in app
mode. Every program opens the same three page files; with --floor-editor the peers show the page
with the studio's editor too (its bundle run right after the page script, its style sheet after
the page's), so that the comparison is editor against editor. The programs are alternated within
each round so that drifts in machine load hit all of them alike.

"Page ready" is the moment the page script has run: for the studio, its first host call (the
dashboard refresh at start) reaches a stand-in python3 that reports through a FIFO; for the peers,
which have no host, a beacon script placed after the page script (and the editor) requests
/__ready from the local server that serves the files once the next frame has been drawn, so that
it compares with the studio's ready (first frame and first answer). So that every program runs
the page the same way, the peers get a stand-in `hostBridge`, placed before the page script, that
answers as the studio's host does in the benchmark's workspace (no nodes, no benchmark tool).

Memory is the proportional set size (PSS) summed over every process of the program (UI, web and
network processes), read from /proc/PID/smaps_rollup after the page has been idle for a while,
with every program's window at the studio's size. PSS divides every page among all the processes
on the machine that map it: while another WebKit program runs (another engineer's tests, say),
the large libraries' pages are split with it and the same program reads about 50-65 MiB less.
So each reading also counts the foreign processes that map WebKit's large libraries (or Mesa's) at
that moment, and
gives the program's own set: the distinct physical pages its processes map, each counted once,
whoever else maps them (from /proc/PID/pagemap; needs root, else not given). The own set does
not move with what else runs.

The floor (--floor, bench/floor.c) is the least a program must do to show the same page the way
the studio does; it records the same timeline. For the studio and the floor, "ready" is when
both have happened: the first frame drawn after the document arrived, and the page's first
bridge call answered (its outside program started; the stand-in python3 reports through the
FIFO); the studio's "script ready" is the page script having run (its first call). The peers'
figure is the frame after the page script (and the editor) ran, compared with the studio's ready.

On a busy machine the load drifts during a run, so the comparison that holds is round by round:
for each peer, the studio's time divided by the peer's time in the same round, and the median of
those ratios. The machine's load average is recorded with every round.

Each studio start also records its start-up timeline (JEX_STUDIO_STARTUP_TRACE): the moment each
stage was reached, in ms from the moment the bench started the process. With --before, a second
studio build (the one before a change) runs in the same rounds, so both timelines and the
before/after ratio are paired too.

Every program runs without a session bus (DBUS_SESSION_BUS_ADDRESS=disabled:), as in the tests.
--session-bus gives them a private one instead, as on a desktop, where a GTK application
registers on the bus with synchronous calls at start-up.

Usage: peers.py --studio PATH [--floor PATH] [--before PATH] [--runs N] [--json OUT]
               [--floor-editor BUNDLE] [--floor-editor-variant NAME=BUNDLE ...]
               [--no-peers] [--session-bus] [--idle S]
"""

import argparse
import array
import http.server
import json
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(TOP / "tests"))

from studio_driver import Display, descendants, pss_kib  # noqa: E402

PAGE = TOP / "src"
MINIBROWSER = Path("/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser")
CHROMIUM = shutil.which("chromium")
IDLE_SECONDS = 3.0
# What the studio's host answers in the benchmark's workspace, where python3 prints nothing and
# there is no benchmark tool.
STAND_IN_BRIDGE = b"""window.hostBridge = { invoke: (command) =>
    command === 'get_jex_version' ? Promise.resolve('3.0.0')
    : command === 'get_cluster_status' ? Promise.resolve('')
    : Promise.reject('No such file or directory (os error 2)') };"""
TIMEOUT = 30.0
# After the next frame: the page script, the editor and their first drawing done. It says whether
# the editor is there, so that a bundle that fails in a peer is noticed.
BEACON = b"""requestAnimationFrame(() => setTimeout(() =>
    fetch('/__ready?editor=' + Boolean(document.querySelector('.cm-editor')))));"""


class PageServer(http.server.ThreadingHTTPServer):
    """Serves a page folder, with a beacon after the page script, and notes when it fires."""

    def __init__(self, page):
        super().__init__(("127.0.0.1", 0), PageHandler)
        self.page = page
        self.ready = threading.Event()
        self.ready_at = None
        # Per beacon: whether the page showed the editor, so a bundle that failed is noticed.
        self.editor_shown = []

    @property
    def url(self):
        return f"http://127.0.0.1:{self.server_address[1]}/index.html"


class PageHandler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        path, _, query = self.path.partition("?")
        if path == "/__ready":
            self.server.ready_at = time.monotonic()
            self.server.editor_shown.append(query == "editor=true")
            self.server.ready.set()
            return self.answer(b"", "text/plain")
        if path == "/__ready.js":
            return self.answer(BEACON, "text/javascript")
        if path == "/__bridge.js":
            return self.answer(STAND_IN_BRIDGE, "text/javascript")
        name = {"/": "index.html"}.get(path, path.lstrip("/"))
        file = self.server.page / name
        if not file.is_file():
            self.send_error(404)
            return
        body = file.read_bytes()
        if name == "index.html":
            body = body.replace(b'<script src="main.js"',
                                b'<script src="__bridge.js"></script><script src="main.js"')
            body = body.replace(b"</body>", b'<script src="__ready.js"></script></body>')
        kind = {".html": "text/html", ".js": "text/javascript", ".css": "text/css"}[file.suffix]
        self.answer(body, kind)

    def answer(self, body, kind):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def program_pids(root_pid):
    """The program's process first, then every process it started."""
    return [root_pid, *sorted(descendants(root_pid))]


PAGE_SIZE = os.sysconf("SC_PAGE_SIZE")
# The large files whose pages a WebKit program shares with others that map them: the engine,
# JavaScriptCore, and Mesa's software renderer with its LLVM (used by any GL program). X servers
# map Mesa too, but one always runs, so it shares the same pages in every round.
WEBKIT_LIBRARIES = ("libwebkit2gtk-4.1.so", "libjavascriptcoregtk-4.1.so")
GL_LIBRARIES = ("libLLVM", "_dri.so", "libgallium")
X_SERVERS = ("Xvfb", "Xorg", "Xwayland")


def own_set_kib(pids):
    """Distinct physical pages mapped by `pids`, each counted once, in KiB; None when the page
    frame numbers are hidden (not root)."""
    frames, seen_any = set(), False
    for pid in pids:
        try:
            smaps = Path(f"/proc/{pid}/smaps").read_text().splitlines()
            pagemap = open(f"/proc/{pid}/pagemap", "rb")
        except OSError:
            continue
        with pagemap:
            start = end = 0
            for line in smaps:
                head = line.split(None, 1)[0] if line else ""
                if "-" in head and not head.endswith(":"):
                    start, end = (int(x, 16) for x in head.split("-"))
                elif head == "Rss:" and int(line.split()[1]) > 0:
                    pagemap.seek(start // PAGE_SIZE * 8)
                    entries = array.array("Q")
                    try:
                        entries.frombytes(pagemap.read((end - start) // PAGE_SIZE * 8))
                    except (OSError, ValueError):
                        continue
                    present = [e & ((1 << 55) - 1) for e in entries if e >> 63]
                    seen_any = seen_any or bool(present)
                    frames.update(present)
    if not seen_any or frames <= {0}:
        return None
    frames.discard(0)
    return len(frames) * PAGE_SIZE // 1024


def foreign_webkit_processes(own):
    """How many processes outside `own` map one of the large shared libraries right now."""
    count = 0
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit() or int(entry.name) in own:
            continue
        try:
            maps = (entry / "maps").read_text()
            comm = (entry / "comm").read_text().strip()
        except OSError:
            continue
        if any(library in maps for library in WEBKIT_LIBRARIES) or (
                comm not in X_SERVERS and any(library in maps for library in GL_LIBRARIES)):
            count += 1
    return count


def process_breakdown(pids):
    """comm -> [processes, PSS KiB] over `pids`: which processes a reading counted."""
    found = {}
    for pid in pids:
        try:
            comm = Path(f"/proc/{pid}/comm").read_text().strip()
        except OSError:
            continue
        entry = found.setdefault(comm, [0, 0])
        entry[0] += 1
        entry[1] += pss_kib([pid])
    return found


def cpu_ms(pids):
    """comm -> processor time (ms, every thread) spent so far by the processes of `pids`."""
    spent = {}
    for pid in pids:
        try:
            comm = "UI process" if pid == pids[0] else Path(f"/proc/{pid}/comm").read_text().strip()
            tasks = list(Path(f"/proc/{pid}/task").iterdir())
        except OSError:
            continue
        for task in tasks:
            try:
                ns = int((task / "schedstat").read_text().split()[0])
            except (OSError, ValueError, IndexError):
                continue
            spent[comm] = spent.get(comm, 0.0) + ns / 1e6
    return spent


def stop(proc):
    try:
        os.killpg(proc.pid, signal.SIGTERM)
        proc.wait(timeout=5)
    except (ProcessLookupError, subprocess.TimeoutExpired):
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()


def resize_windows(pid, env):
    """Gives the program's windows the studio's outer size (1400 x 925), so that every program
    renders the same area: MiniBrowser has no size option and opens smaller."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), ""],
                           env=env, capture_output=True, text=True).stdout.split()
    for window in found:
        subprocess.run(["xdotool", "windowsize", window, "1400", "925"], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def web_process_isolated(root_pid):
    """Whether the program's WebKit web process runs in a mount namespace of its own (the
    bubblewrap sandbox), or None when there is no such process. WebKit falls back to an
    unsandboxed web process without a word where it cannot sandbox, so this is checked."""
    try:
        own = os.readlink(f"/proc/{root_pid}/ns/mnt")
    except OSError:
        return None
    found = None
    for pid in program_pids(root_pid):
        try:
            if Path(f"/proc/{pid}/comm").read_text().strip() != "WebKitWebProces":
                continue
            found = found or os.readlink(f"/proc/{pid}/ns/mnt") != own
        except OSError:
            pass
    return found


def read_timeline(path, started):
    """Stage -> ms after `started` (a time.monotonic() value, the same clock as the trace)."""
    stages = {}
    try:
        for line in Path(path).read_text().splitlines():
            micros, stage = line.split(" ", 1)
            stages[stage] = int(micros) / 1000 - started * 1000
    except (OSError, ValueError):
        pass
    return stages


# Set by --nice: how much more the programs under test are favoured by the scheduler.
NICE = 0


def measure(argv, env, cwd, wait_ready, resize=False, trace=None, idle=IDLE_SECONDS):
    """One start: a dict of ready (s), script_ready (s), PSS, own set, foreign WebKit processes,
    the processes counted, the timeline (traced programs) and the sandbox state."""
    started = time.monotonic()
    proc = subprocess.Popen(argv, env=env, cwd=cwd, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True,
                            preexec_fn=(lambda: os.nice(-NICE)) if NICE else None)
    try:
        ready_at = wait_ready()
        if ready_at is None:
            raise RuntimeError(f"{argv[0]} did not get ready within {TIMEOUT}s")
        # Processor time up to the first call: the work done, which unlike the wall-clock time
        # does not grow when other work on the machine takes the processors.
        cpu_at_ready = cpu_ms(program_pids(proc.pid))
        if resize:
            resize_windows(proc.pid, env)
        time.sleep(idle)
        timeline = read_timeline(trace, started) if trace else None
        pids = program_pids(proc.pid)
        script_ready = ready_at - started
        ready = script_ready
        if timeline is not None:
            # Ready once the first frame is drawn too; a start that never drew counts as not
            # ready at the reading.
            ready = max(script_ready, timeline.get("page drawn", idle * 1000 + script_ready * 1000)
                        / 1000)
        # Counted on both sides of the PSS reading: a process that starts or ends during it
        # still flags the round.
        foreign = foreign_webkit_processes(set(pids))
        pss = pss_kib(pids)
        foreign = max(foreign, foreign_webkit_processes(set(pids)))
        return {"ready": ready, "script_ready": script_ready, "pss": pss,
                "own_set": own_set_kib(pids), "foreign": foreign,
                "processes": process_breakdown(pids), "cpu_ms": cpu_at_ready,
                "timeline": timeline,
                "isolated": web_process_isolated(proc.pid)}
    finally:
        stop(proc)


# The programs that record the studio's start-up timeline (and every floor_editor_NAME).
TRACED = ("studio", "studio_before", "floor", "floor_editor")


def is_traced(name):
    return name in TRACED or name.startswith("floor_editor_")


def floor_editor_page(folder, bundle):
    """The studio's page files with the editor added the way the studio adds it: its bundle run
    right after the page script, in the page's world, and its style sheet after the page's."""
    shutil.copytree(PAGE, folder)
    (folder / "styles.css").write_text((PAGE / "styles.css").read_text() + "\n" +
                                       (TOP / "host" / "shell" / "editor" / "editor.css").read_text())
    (folder / "main.js").write_text((PAGE / "main.js").read_text() + "\n;\n" + bundle.read_text())
    return folder


def cpu_medians(starts):
    """Per process kind and in total, the median processor time over the starts."""
    kinds = {kind for start in starts for kind in start}
    medians = {kind: statistics.median(start.get(kind, 0.0) for start in starts)
               for kind in sorted(kinds)}
    medians["total"] = statistics.median(sum(start.values()) for start in starts)
    return medians


def paired_differences(program, floor):
    """Round by round, `program` minus the floor: ready (ms), PSS and own set (MiB); the median
    and range of each."""
    def summary(values):
        values = [v for v in values if v is not None]
        if not values:
            return None
        return {"median": statistics.median(values), "min": min(values), "max": max(values),
                "rounds": values}

    def minus(field, scale=1.0):
        return [None if a is None or b is None else (a - b) / scale
                for a, b in zip(program[field], floor[field])]

    return {"ready_ms": summary(minus("ready_ms")),
            "script_ready_ms": summary(minus("script_ready_ms")),
            "pss_mib": summary(minus("pss_kib", 1024)),
            "own_set_mib": summary(minus("own_set_kib", 1024))}


def timeline_medians(timelines):
    """Stage -> median ms over the starts that reached it, in the order of the medians."""
    stages = {stage for timeline in timelines for stage in timeline}
    medians = {stage: statistics.median(t[stage] for t in timelines if stage in t)
               for stage in stages}
    return dict(sorted(medians.items(), key=lambda item: item[1]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--studio", required=True)
    parser.add_argument("--before", help="another studio build to run in the same rounds")
    parser.add_argument("--floor", help="the start-up floor (bench/floor.c) to run in the rounds")
    parser.add_argument("--floor-editor", metavar="BUNDLE",
                        help="the studio's editor bundle (the build's host/shell/editor.js): "
                             "the peers show the page with it (the page script followed by the "
                             "bundle, its style sheet after the page's), and with --floor the "
                             "floor with it runs too, so that the editor's own share of the "
                             "start-up and the memory shows by itself")
    parser.add_argument("--floor-editor-variant", metavar="NAME=BUNDLE", action="append",
                        default=[],
                        help="with --floor, also the floor with another build of the editor "
                             "(floor_editor_NAME in the results), in the same rounds")
    parser.add_argument("--no-peers", action="store_true", help="only the studio (and --before)")
    parser.add_argument("--session-bus", action="store_true",
                        help="a private session bus instead of none")
    parser.add_argument("--idle", type=float, default=IDLE_SECONDS,
                        help="seconds between page ready and the memory reading")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--nice", type=int, default=0,
                        help="run every program under test this much ahead of other work "
                             "(nice -N; needs root): on a shared machine, less waiting")
    parser.add_argument("--json")
    args = parser.parse_args()
    global NICE
    NICE = args.nice
    # A stopped run still cleans up (its Xvfb, the program under test, the work folder).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))

    xvfb = Display().__enter__()
    display = xvfb.name
    bus, bus_address = None, "disabled:"
    if args.session_bus:
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        bus_address = bus.stdout.readline().strip()
    work = Path(tempfile.mkdtemp(prefix="jex-peers-"))
    # The peers show the page as the studio does: with its editor when it is given.
    peer_page = (floor_editor_page(work / "page-with-editor", Path(args.floor_editor))
                 if args.floor_editor else PAGE)
    server = PageServer(peer_page)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        # The studio's workspace: a python3 that reports the first host call through a FIFO,
        # and no compiler, so the dashboard's calls return at once.
        fifo = work / "ready.fifo"
        os.mkfifo(fifo)
        (work / "bin").mkdir()
        fake = work / "bin" / "python3"
        fake.write_text(f'#!/bin/sh\necho ready > "{fifo}"\n')
        fake.chmod(0o755)
        env = dict(os.environ, DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=bus_address,
                   NO_AT_BRIDGE="1", TMPDIR=str(work))
        trace = work / "startup.trace"
        studio_env = dict(env, PATH=f"{work / 'bin'}:/usr/bin:/bin",
                          JEX_STUDIO_STARTUP_TRACE=str(trace))

        def studio_ready():
            fd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
            try:
                if not select.select([fd], [], [], TIMEOUT)[0]:
                    return None
                at = time.monotonic()
                os.read(fd, 64)
                return at
            finally:
                os.close(fd)

        def page_ready():
            return server.ready_at if server.ready.wait(TIMEOUT) else None

        def chromium_argv():
            profile = tempfile.mkdtemp(prefix="profile-", dir=work)
            return [CHROMIUM, f"--app={server.url}", f"--user-data-dir={profile}", "--no-sandbox",
                    "--disable-gpu", "--disable-quic", "--no-first-run",
                    "--no-default-browser-check", "--disable-background-networking",
                    "--disable-component-update", "--disable-sync", "--password-store=basic",
                    "--window-size=1400,900"]

        studio = str(Path(args.studio).resolve())
        # name: (argv, environment, readiness, resize after ready)
        programs = {"studio": (lambda: [studio], studio_env, studio_ready, False)}
        if args.floor:
            floor = str(Path(args.floor).resolve())
            programs["floor"] = (lambda: [floor, str(PAGE)], studio_env, studio_ready, False)
            if args.floor_editor:
                programs["floor_editor"] = (lambda: [floor, str(peer_page)], studio_env,
                                            studio_ready, False)
            for variant in args.floor_editor_variant:
                name, _, bundle = variant.partition("=")
                page = floor_editor_page(work / f"floor-editor-{name}", Path(bundle))
                programs[f"floor_editor_{name}"] = (lambda page=page: [floor, str(page)],
                                                    studio_env, studio_ready, False)
        if args.before:
            before = str(Path(args.before).resolve())
            programs["studio_before"] = (lambda: [before], studio_env, studio_ready, False)
        if MINIBROWSER.exists() and not args.no_peers:
            # The studio runs its web process sandboxed; the bare browser is measured both as it
            # comes and with the same sandbox.
            programs["minibrowser"] = (lambda: [str(MINIBROWSER), server.url], env, page_ready,
                                       True)
            programs["minibrowser_sandboxed"] = (
                lambda: [str(MINIBROWSER), "--enable-sandbox", server.url], env, page_ready, True)
        if CHROMIUM and not args.no_peers:
            programs["chromium"] = (chromium_argv, env, page_ready, False)

        fields = ("ready_ms", "script_ready_ms", "pss_kib", "own_set_kib", "foreign_webkit",
                  "processes", "cpu_ms", "timelines", "isolated")
        samples = {name: {field: [] for field in fields} for name in programs}
        load = []
        timeouts = {}
        # One warm-up round that is not counted: the first start after boot is much slower.
        for round_number in range(args.runs + 1):
            load_before = os.getloadavg()[0]
            for name, (argv, program_env, ready, resize) in programs.items():
                server.ready.clear()
                traced = trace if is_traced(name) else None
                if traced:
                    traced.unlink(missing_ok=True)
                try:
                    start = measure(argv(), program_env, work, ready, resize, traced, args.idle)
                except RuntimeError as error:
                    # Counted and reported, then that start is made once more.
                    print(f"round {round_number} {name}: {error}; once more", file=sys.stderr)
                    timeouts[name] = timeouts.get(name, 0) + 1
                    server.ready.clear()
                    start = measure(argv(), program_env, work, ready, resize, traced, args.idle)
                if round_number > 0:
                    got = samples[name]
                    got["ready_ms"].append(start["ready"] * 1000)
                    got["script_ready_ms"].append(start["script_ready"] * 1000)
                    got["pss_kib"].append(start["pss"])
                    got["own_set_kib"].append(start["own_set"])
                    got["foreign_webkit"].append(start["foreign"])
                    got["processes"].append(start["processes"])
                    got["cpu_ms"].append(start["cpu_ms"])
                    got["isolated"].append(start["isolated"])
                    if start["timeline"] is not None:
                        got["timelines"].append(start["timeline"])
                own = start["own_set"]
                print(f"round {round_number} {name}: ready {start['ready'] * 1000:.0f} ms "
                      f"(script {start['script_ready'] * 1000:.0f}), PSS {start['pss'] / 1024:.1f}"
                      f" MiB, own set {own / 1024 if own else 0:.1f} MiB, "
                      f"{start['foreign']} foreign WebKit processes", file=sys.stderr)
            if round_number > 0:
                load.append([load_before, os.getloadavg()[0]])

        result = {}
        for name, s in samples.items():
            own = [v for v in s["own_set_kib"] if v is not None]
            result[name] = {
                "ready_ms_median": statistics.median(s["ready_ms"]),
                "script_ready_ms_median": statistics.median(s["script_ready_ms"]),
                "pss_mib_median": statistics.median(s["pss_kib"]) / 1024,
                "own_set_mib_median": statistics.median(own) / 1024 if own else None,
                "web_process_sandboxed": s["isolated"][0] if s["isolated"] else None,
                "cpu_ms_median": cpu_medians(s["cpu_ms"]),
                **{field: s[field] for field in fields if field != "timelines"}}
            if s["timelines"]:
                result[name]["timeline"] = timeline_medians(s["timelines"])
                result[name]["timelines"] = s["timelines"]
        # Round by round: the studio's time over each peer's time in the same round (the page
        # script, the editor and the next frame done: the studio's ready), and the studio minus
        # the floor.
        for name in programs:
            if is_traced(name):
                continue
            ratios = [a / b for a, b in zip(samples["studio"]["ready_ms"],
                                            samples[name]["ready_ms"])]
            result[name]["paired_ratio"] = {"median": statistics.median(ratios),
                                            "min": min(ratios), "max": max(ratios),
                                            "rounds": ratios}
        if "floor" in programs:
            for name in programs:
                if name != "floor" and is_traced(name):
                    result[name]["minus_floor"] = paired_differences(samples[name],
                                                                     samples["floor"])
        result["load_average"] = {"per_round": load, "cpus": os.cpu_count()}
        result["peers_with_editor"] = bool(args.floor_editor)
        result["peer_ready_after_frame"] = True
        result["peer_starts_without_editor"] = (server.editor_shown.count(False)
                                                if args.floor_editor else 0)
        result["session_bus"] = args.session_bus
        result["idle_seconds"] = args.idle
        result["nice"] = args.nice
        result["timeouts"] = timeouts
        text = json.dumps(result, indent=2)
        if args.json:
            Path(args.json).write_text(text)
        print(text)
    finally:
        server.shutdown()
        if bus:
            bus.terminate()
            bus.wait()
        xvfb.__exit__(None, None, None)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
