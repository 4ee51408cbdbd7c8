"""What the end-to-end tests and the bench both need to run the real studio: a private Xvfb
display, the studio started under WebKitWebDriver (Selenium, Debian package python3-selenium, is
imported only when a studio starts), waiting for a condition, the processes a program started,
and their memory as the kernel sums it up.

The studio is started by WebKitWebDriver through a small wrapper script that records its pid
and exit status, so callers can check how the process ended and what it left behind.
"""

import contextlib
import os
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

STUDIO = os.environ.get("JEX_STUDIO", "")

def wait_for(predicate, timeout, interval=0.05):
    """Polls until predicate() is truthy; returns its last value."""
    deadline = time.monotonic() + timeout
    value = predicate()
    while not value and time.monotonic() < deadline:
        time.sleep(interval)
        value = predicate()
    return value


def base_env(workdir):
    """A clean environment for the studio: no session bus (GTK would start dbus-launch,
    whose helpers outlive the program) and a private home for the browsing data."""
    env = dict(os.environ)
    env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
    env["NO_AT_BRIDGE"] = "1"
    env["HOME"] = workdir
    env["XDG_DATA_HOME"] = os.path.join(workdir, ".local", "share")
    env["XDG_CACHE_HOME"] = os.path.join(workdir, ".cache")
    env["XDG_CONFIG_HOME"] = os.path.join(workdir, ".config")
    env.pop("WAYLAND_DISPLAY", None)
    return env


class Display:
    """Xvfb on the first free display number, with one screen of `size` pixels."""

    def __init__(self, size="1600x1000"):
        self.size = size

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{self.size}x24",
             "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)


def processes():
    """pid -> (parent pid, state) for every process on the machine."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        table[int(entry)] = (int(fields[1]), fields[0])
    return table


def descendants(root):
    table = processes()
    found, frontier = set(), {root}
    while frontier:
        children = {pid for pid, (parent, _) in table.items() if parent in frontier}
        frontier = children - found
        found |= children
    return found


# The web process's own name (its comm, which the kernel cuts to 15 characters). Where WebKit
# sandboxes it, it is not the studio's child but a grandchild (studio -> bwrap -> web process).
WEB_PROCESS_NAME = "WebKitWebProces"


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as comm:
            return comm.read().rstrip("\n")
    except OSError:
        return None


def web_processes(root):
    """The running web processes among all descendants of `root`."""
    return sorted(pid for pid in alive(descendants(root))
                  if process_name(pid) == WEB_PROCESS_NAME)


def alive(pids):
    """The pids that still run (a zombie has ended; it only waits to be reaped)."""
    table = processes()
    return {pid for pid in pids if pid in table and table[pid][1] != "Z"}

def smaps_rollup(pid):
    """The kernel's sums over a process's memory maps (/proc/PID/smaps_rollup), in KiB by field
    ("Rss", "Pss", "Pss_Anon", "Anonymous"...); empty when the process is gone or unreadable."""
    values = {}
    with contextlib.suppress(OSError):
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            name, _, rest = line.partition(":")
            fields = rest.split()
            if fields and fields[-1] == "kB":
                values[name] = int(fields[0])
    return values


def pss_kib(pids):
    """The proportional set size summed over `pids`, in KiB."""
    return sum(smaps_rollup(pid).get("Pss", 0) for pid in pids)


def fake_program(folder, name, script):
    """Writes an executable shell script `name` into `folder`."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    with open(path, "w") as out:
        out.write("#!/bin/sh\n" + script)
    os.chmod(path, 0o755)
    return path


class Studio:
    """One studio process under WebDriver: start it, talk to its page, close it. The end-to-end
    tests' harness adds the helpers that read and drive the page's editor."""

    def __init__(self, display, studio=None, workdir=None, path_prepend=None, env=None,
                 args=()):
        self.display = display
        self.args = list(args)  # after --automation: files to open, say
        self.extra_env = env or {}
        self.studio = studio or STUDIO
        self.tmp = tempfile.mkdtemp(prefix="jex-shell-test-")
        self.workdir = workdir or self.tmp
        self.path_prepend = path_prepend
        self.driver = None
        self.script_timeout = None

    # -- process ---------------------------------------------------------------------------
    def __enter__(self):
        env = base_env(self.tmp)
        env["DISPLAY"] = self.display.name
        if self.path_prepend:
            env["PATH"] = self.path_prepend + os.pathsep + env["PATH"]
        env.update(self.extra_env)
        self.pid_file = os.path.join(self.tmp, "pid")
        self.status_file = os.path.join(self.tmp, "status")
        wrapper = os.path.join(self.tmp, "studio.sh")
        with open(wrapper, "w") as out:
            out.write(f"""#!/bin/sh
cd '{self.workdir}' || exit 99
date +%s%N > '{self.tmp}/started'
'{self.studio}' "$@" &
child=$!
echo $child > '{self.pid_file}'
trap 'kill -TERM $child 2>/dev/null' TERM INT HUP
while :; do wait $child; status=$?; kill -0 $child 2>/dev/null || break; done
echo $status > '{self.status_file}'
""")
        os.chmod(wrapper, 0o755)
        # This studio's window, where GTK sets no _NET_WM_PID (no window manager, a Flatpak
        # marker file at the root): the one that was not on the display before it started.
        self._windows_before = set(self._studio_windows())
        # Imported here, so that what needs no WebDriver runs where Selenium is missing.
        from selenium import webdriver
        from selenium.webdriver.common.options import ArgOptions
        from selenium.webdriver.webkitgtk.service import Service

        self.service = Service(env=env)
        self.service.start()
        options = ArgOptions()
        options.set_capability("webkitgtk:browserOptions",
                               {"binary": wrapper, "args": ["--automation", *self.args]})
        try:
            self.driver = webdriver.Remote(command_executor=self.service.service_url,
                                           options=options)
        except BaseException:
            self.service.stop()
            raise
        self.session = self.driver.session_id
        self.pid = int(wait_for(lambda: self._read(self.pid_file), 10))
        wait_for(lambda: self.execute("return document.readyState") == "complete", 20)
        self._own_window = None
        wait_for(self._window, 10)
        return self

    def __exit__(self, *exc):
        if self.status() is None:
            with contextlib.suppress(Exception):
                self.driver.quit()
            if not wait_for(lambda: self.status() is not None, 5):
                with contextlib.suppress(ProcessLookupError):
                    os.kill(self.pid, signal.SIGTERM)
                wait_for(lambda: self.status() is not None, 10)
        self.service.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def started_ns(self):
        """When the wrapper started the studio, in nanoseconds since the epoch."""
        return int(self._read(os.path.join(self.tmp, "started")))

    def status(self):
        """The studio's exit status, or None while it runs."""
        text = self._read(self.status_file)
        return int(text) if text else None

    def wait_exit(self, timeout):
        wait_for(lambda: self.status() is not None, timeout)
        return self.status()

    @staticmethod
    def _read(path):
        with contextlib.suppress(OSError), open(path) as source:
            return source.read().strip() or None
        return None

    # -- WebDriver ---------------------------------------------------------------------------
    def command(self, method, path, body=None):
        """A WebDriver command by its route, for what has no method here: `path` is relative to
        the session ("/url"). Prefer self.driver's own methods."""
        name = f"{method} {path}"
        self.driver.command_executor._commands[name] = (method, "/session/$sessionId" + path)
        return self.driver.execute(name, body or {})["value"]

    def execute(self, script, *args):
        return self.driver.execute_script(script, *args)

    def execute_async(self, script, *args, timeout=30):
        """Runs `script` with `done` bound to the completion callback; it may take `timeout`
        seconds."""
        if timeout != self.script_timeout:
            self.driver.set_script_timeout(timeout)
            self.script_timeout = timeout
        wrapped = "const done = arguments[arguments.length - 1];\n" + script
        return self.driver.execute_async_script(wrapped, *args)

    def invoke(self, command, *args):
        """Calls hostBridge.invoke and reports how the promise settled: [state, typeof, value]."""
        return self.execute_async(
            "hostBridge.invoke(...arguments[0]).then("
            "  (value) => done(['resolved', typeof value, value]),"
            "  (error) => done(['rejected', typeof error, error]));",
            [command, *args])

    def _xdotool(self, *args):
        env = dict(os.environ, DISPLAY=self.display.name)
        return subprocess.run(["xdotool", *args], env=env, capture_output=True,
                              text=True).stdout

    def _studio_windows(self):
        """The studios' visible windows on this display whose title names the product."""
        found = self._xdotool("search", "--onlyvisible", "--class", "^jex-studio$").split()
        return [w for w in found if "JEX Studio" in self._xdotool("getwindowname", w)]

    def _window(self):
        """This studio's main window: by its process, else the one that was new when it
        started."""
        by_pid = self._xdotool("search", "--onlyvisible", "--pid", str(self.pid)).split()
        if by_pid:
            return by_pid[0]
        if self._own_window is None:
            new = [w for w in self._studio_windows() if w not in self._windows_before]
            self._own_window = new[0] if len(new) == 1 else None
        return self._own_window
