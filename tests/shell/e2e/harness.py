"""Runs the real studio under a private Xvfb display and drives it through WebKitWebDriver,
with Selenium (Debian package python3-selenium) as the WebDriver client.

The studio is started by WebKitWebDriver through a small wrapper script that records its pid
and exit status, so tests can check how the process ended and what it left behind.
"""

import contextlib
import ctypes
import ctypes.util
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.common.options import ArgOptions
from selenium.webdriver.webkitgtk.service import Service

STUDIO = os.environ.get("JEX_STUDIO", "")

# The window's title while no file is open.
PRODUCT_TITLE = "JEX Studio \u2014 Quorvane"


def titled(name, modified=False):
    """The window's title while the document is the file `name`, with the mark of unsaved
    changes in front when `modified`."""
    return ("\u2022 " if modified else "") + f"{name} \u2014 {PRODUCT_TITLE}"


def read(path):
    with open(path, "rb") as source:
        return source.read()


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)


def project_version():
    """The version set in the top-level CMakeLists.txt (ctest passes it as JEX_VERSION)."""
    if "JEX_VERSION" in os.environ:
        return os.environ["JEX_VERSION"]
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
    with open(os.path.join(top, "CMakeLists.txt")) as source:
        return re.search(r"project\(\w+ VERSION ([0-9.]+)", source.read()).group(1)


VERSION = project_version()


# The page's text area, which the editor stands in for, and the editor's editable element, which
# takes the keys.
CODE_INPUT = "#code-input"
EDITOR = ".cm-content"

# Where the editor's selection is, in offsets of its text, read through the component's own DOM:
# the page's selection inside the editable element, the rendered lines (`.cm-line`) and the
# numbers the gutter shows beside them. Only lines in or near the view are rendered.
_EDITOR_DOM = r"""
const content = document.querySelector('.cm-content');
const scroller = document.querySelector('.cm-scroller');
const editorText = () => document.getElementById('code-input').value;
const lineStart = (text, number) => {
    let at = 0;
    for (let n = 1; n < number; n += 1)
        at = text.indexOf('\n', at) + 1;
    return at;
};
// Each rendered line with the number the gutter shows at its height.
function renderedLines() {
    const numbers = [];
    for (const mark of document.querySelectorAll('.cm-lineNumbers .cm-gutterElement')) {
        const box = mark.getBoundingClientRect();
        if (box.height > 0 && getComputedStyle(mark).visibility !== 'hidden')
            numbers.push([box.top, Number(mark.textContent)]);
    }
    return [...content.querySelectorAll('.cm-line')].map((line) => {
        const top = line.getBoundingClientRect().top;
        const beside = numbers.find(([markTop]) => Math.abs(markTop - top) < 1);
        return [line, beside ? beside[1] : null];
    });
}
// The text nodes of a line that hold its text (not those of widgets such as the placeholder).
function* textNodes(line) {
    const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode())
        if (!node.parentElement.closest('[contenteditable="false"]'))
            yield node;
}
function columnOf(line, node, offset) {
    const point = document.createRange();
    point.setStart(node, offset);
    let column = 0;
    for (const text of textNodes(line)) {
        if (text === node)
            return column + offset;
        if (point.comparePoint(text, text.length) > 0)
            break;
        column += text.length;
    }
    return column;
}
function pointAt(line, column) {
    for (const text of textNodes(line)) {
        if (column <= text.length)
            return [text, column];
        column -= text.length;
    }
    return [line, 0];
}
// The text offset of a DOM point in the editor, or null.
function offsetOf(node, offset) {
    for (const [line, number] of renderedLines())
        if (number && line.contains(node))
            return lineStart(editorText(), number) + columnOf(line, node, offset);
    return null;
}
"""


def _editor_script(body):
    return _EDITOR_DOM + body


def wait_for(predicate, timeout, interval=0.05):
    """Polls until predicate() is truthy; returns its last value."""
    deadline = time.monotonic() + timeout
    value = predicate()
    while not value and time.monotonic() < deadline:
        time.sleep(interval)
        value = predicate()
    return value


def xdotool(display, *args, check=False):
    """Runs xdotool on `display`; its standard output."""
    return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display.name),
                          capture_output=True, text=True, check=check).stdout


def press_keys(display, *names, delay=30):
    """Real X key events (xdotool's names) to the window that has the input focus: GTK ignores
    synthetic events sent to one window, so they go through the X test extension."""
    xdotool(display, "key", "--delay", str(delay), *names, check=True)


def type_keys(display, text, delay=30):
    """Types `text` as real X key events into the window that has the input focus."""
    xdotool(display, "type", "--delay", str(delay), text, check=True)


def studio_windows(display):
    """The visible top-level windows of the studios on `display`: main windows and dialogs.
    (GTK sets no _NET_WM_PID without a window manager, so they are found by class.)"""
    return [int(w) for w in xdotool(display, "search", "--onlyvisible", "--class",
                                    "^jex-studio$").split()]


# Xlib's default error handler ends the process: a request to a window that has just closed
# must only fail that request.
_IGNORE_X_ERRORS = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(
    lambda display, event: 0)


def _transient_for(display, windows):
    """window -> the window it is a dialog of (its WM_TRANSIENT_FOR), for each of `windows`."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
    x11.XSetErrorHandler(ctypes.cast(_IGNORE_X_ERRORS, ctypes.c_void_p))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XGetTransientForHint.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                         ctypes.POINTER(ctypes.c_ulong)]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.name.encode())
    if not connection:
        return {}
    owners = {}
    try:
        for window in windows:
            owner = ctypes.c_ulong(0)
            if x11.XGetTransientForHint(connection, window, ctypes.byref(owner)):
                owners[window] = owner.value
    finally:
        x11.XCloseDisplay(connection)
    return owners


def dialogs(display, main_window):
    """The dialogs that are up over the studio's main window `main_window`, or over one of its
    dialogs (the chooser's question whether to replace a file): its visible windows that are
    transient for it, the one on top last. An automation session may show other windows of its
    own, which are none of these."""
    main = int(main_window)
    shown = [w for w in studio_windows(display) if w != main]
    owners = _transient_for(display, shown)

    def depth(window):
        """1 for a dialog over the main window, 2 for one over that, ...; None for others."""
        for steps in range(1, 6):
            window = owners.get(window)
            if window == main:
                return steps
            if window is None:
                return None
        return None
    # The one over the others last: the one that takes the keys.
    return sorted((w for w in shown if depth(w)), key=depth)


# Reads the display's primary selection through GTK (Debian's python3-gi, beside the X server's
# own test tools): a label of the window itself has no other way out.
_READ_PRIMARY = """
import gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk
print(Gtk.Clipboard.get(Gdk.SELECTION_PRIMARY).wait_for_text() or "", end="")
"""


# Takes the primary selection and ends, which leaves it empty: a later selection is then the
# only text there.
_CLEAR_PRIMARY = """
import gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk
Gtk.Clipboard.get(Gdk.SELECTION_PRIMARY).set_text("", 0)
"""


def clear_primary_selection(display):
    env = dict(os.environ, DISPLAY=display.name, NO_AT_BRIDGE="1")
    subprocess.run([sys.executable, "-c", _CLEAR_PRIMARY], env=env, capture_output=True,
                   timeout=10, check=True)


def primary_selection(display):
    """The text selected on `display` (its primary selection), or ""."""
    env = dict(os.environ, DISPLAY=display.name, NO_AT_BRIDGE="1")
    with contextlib.suppress(subprocess.TimeoutExpired):
        done = subprocess.run([sys.executable, "-c", _READ_PRIMARY], env=env,
                              capture_output=True, text=True, timeout=10)
        return done.stdout
    return ""


def focused_window(display):
    found = xdotool(display, "getwindowfocus").strip()
    return int(found) if found.isdigit() else None


def focus_dialog(display, main_window, timeout=10):
    """Waits for a dialog of the studio whose main window is `main_window` and gives it the
    keyboard (nothing else does without a window manager); its window. The keys that follow go
    to it, in order: the X server queues them behind the focus change."""
    shown = wait_for(lambda: dialogs(display, main_window), timeout)
    if not shown:
        raise AssertionError("no dialog came up")
    dialog = shown[-1]
    xdotool(display, "windowfocus", "--sync", str(dialog), check=True)
    if not wait_for(lambda: focused_window(display) == dialog, timeout):
        raise AssertionError(f"the dialog {dialog} did not take the keyboard")
    return dialog


def choose_in_open_dialog(display, main_window, path):
    """Names `path` in the Open dialog: Ctrl+L opens the GTK file chooser's location field,
    which takes a full path."""
    focus_dialog(display, main_window)
    press_keys(display, "ctrl+l")
    type_keys(display, path, delay=15)
    press_keys(display, "Return")


def choose_in_save_dialog(display, main_window, path):
    """Names `path` in the Save As dialog: its name field has the focus and takes a full path."""
    focus_dialog(display, main_window)
    press_keys(display, "ctrl+a")
    type_keys(display, path, delay=15)
    press_keys(display, "Return")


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


# Lines that WebKit's own processes print on standard error, whatever program embeds them: the
# sandboxed web process finds no accessibility bus, and its libglvnd sometimes asserts on exit.
FOREIGN_STDERR = (re.compile(r"^\*\* \(WebKitWebProcess:\d+\): WARNING \*\*: .*"
                             r"Can't connect to a11y bus"),
                  re.compile(r"glvnd"))


def studio_stderr_lines(err):
    """The studio's own lines of standard error: without WebKit's, and without the blank line
    that GLib's logger puts before each of its messages."""
    return [line for line in err.splitlines()
            if line.strip() and not any(foreign.search(line) for foreign in FOREIGN_STDERR)]


def alive(pids):
    """The pids that still run (a zombie has ended; it only waits to be reaped)."""
    table = processes()
    return {pid for pid in pids if pid in table and table[pid][1] != "Z"}


# What a failed WebDriver command raises.
WebDriverError = WebDriverException


class Studio:
    """One studio process under WebDriver: start it, talk to its page, close it."""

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

    def find(self, selector):
        """The element for a CSS selector, as a Selenium WebElement."""
        return self.driver.find_element(By.CSS_SELECTOR, selector)

    def element(self, selector):
        """The WebDriver id of the element for a CSS selector."""
        return self.find(selector).id

    def click(self, selector):
        """A real click on the element, through the window's input."""
        self.find(selector).click()

    def type_into(self, selector, text):
        """Types `text` as keys into an emptied field; line feeds become presses of Enter. The
        editor's text area is hidden behind the editor, so its keys go to the editor's editable
        element (EDITOR) instead."""
        if selector == CODE_INPUT:
            self.execute("const area = document.getElementById('code-input');"
                         "area.value = ''; area.dispatchEvent(new Event('input', {bubbles: true}));")
            element = self.find(EDITOR)
        else:
            element = self.find(selector)
            element.clear()
        element.send_keys(text.replace("\n", Keys.ENTER))

    # -- the editor, through its component -------------------------------------------------
    def editor_text(self):
        return self.execute("return document.getElementById('code-input').value")

    def set_editor_text(self, text):
        """Puts `text` into the editor as an opened file does: a fresh history, the caret at the
        start, the focus in the editor."""
        self.execute("document.dispatchEvent(new CustomEvent('jex-editor:set-text',"
                     " {detail: JSON.stringify({text: arguments[0], history: 'fresh'})}));", text)

    def editor_has_focus(self):
        return self.execute("return document.activeElement === document.querySelector(arguments[0])",
                            EDITOR)

    def focused(self):
        """"editor" while the editor's editable element has the focus, else the focused
        element's id."""
        return self.execute("const active = document.activeElement;"
                            "return active === document.querySelector(arguments[0]) ? 'editor'"
                            " : active.id;", EDITOR)

    def editor_selection(self):
        """[start, end] of the editor's main selection as text offsets, or None while the page's
        selection is not in the editor."""
        return self.execute(_editor_script("""
            const selection = getSelection();
            if (!selection.rangeCount || !content.contains(selection.anchorNode))
                return null;
            const ends = [offsetOf(selection.anchorNode, selection.anchorOffset),
                          offsetOf(selection.focusNode, selection.focusOffset)];
            return ends.includes(null) ? null : ends.sort((a, b) => a - b);
        """))

    def select_in_editor(self, start, end=None):
        """Gives the editor the focus and selects text offsets `start` to `end` (default: the caret
        at `start`) as the user's own selection, scrolling the lines into view first."""
        end = start if end is None else end
        placed = self.execute_async(_editor_script("""
            const [start, end] = arguments;
            document.getElementById('code-input').focus();
            const text = editorText();
            const where = (offset) => {
                const number = text.slice(0, offset).split('\\n').length;
                return [number, offset - lineStart(text, number)];
            };
            const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
            (async () => {
                const pitch = content.querySelector('.cm-line').getBoundingClientRect().height;
                const points = [];
                for (const offset of [start, end]) {
                    const [number, column] = where(offset);
                    let line = null;
                    for (let tries = 0; !line && tries < 10; tries += 1) {
                        line = renderedLines().find(([, shown]) => shown === number)?.[0];
                        if (!line) {
                            scroller.scrollTop = (number - 1) * pitch - scroller.clientHeight / 2;
                            await frame();
                            await frame();
                        }
                    }
                    if (!line)
                        return done(false);
                    points.push(pointAt(line, column));
                }
                getSelection().setBaseAndExtent(...points[0], ...points[1]);
                done(true);
            })();
        """), start, end, timeout=10)
        if not placed:
            raise AssertionError(f"the editor did not render the lines of {start}..{end}")
        wanted = [start, end]
        wait_for(lambda: self.editor_selection() == wanted, 5)

    def editor_scroll(self):
        """[top, left] of the editor's scroller."""
        return self.execute("const s = document.querySelector('.cm-scroller');"
                            "return [s.scrollTop, s.scrollLeft];")

    def scroll_editor(self, top):
        """Scrolls the editor to `top` pixels and waits until it has drawn what is then in view."""
        self.execute_async("const s = document.querySelector('.cm-scroller'); s.scrollTop = arguments[0];"
                           "requestAnimationFrame(() => requestAnimationFrame(() => done()));", top)

    def gutter_numbers(self):
        """The numbers the gutter shows beside the rendered lines, top to bottom."""
        return self.execute(_editor_script("return renderedLines().map(([, number]) => number);"))

    def caret_line_number(self):
        """The number the gutter marks as the caret's line, if that mark stands beside the line
        the editor highlights as the caret's; else None."""
        return self.execute(_editor_script("""
            const mark = document.querySelector('.cm-lineNumbers .cm-activeLineGutter');
            const line = content.querySelector('.cm-activeLine');
            if (!mark || !line)
                return null;
            const [, number] = renderedLines().find(([shown]) => shown === line) ?? [];
            return number === Number(mark.textContent) ? number : null;
        """))

    def lint_marks(self):
        """[line number, "error" or "warning"] for each diagnostic mark the gutter shows beside a
        rendered line."""
        return self.execute(_editor_script("""
            const lines = renderedLines();
            const marks = [];
            for (const mark of document.querySelectorAll('.cm-gutter-lint .cm-lint-marker')) {
                const top = mark.closest('.cm-gutterElement').getBoundingClientRect().top;
                const beside = lines.find(([line]) =>
                    Math.abs(line.getBoundingClientRect().top - top) < 1);
                const severity = mark.className.match(/cm-lint-marker-(\\w+)/)[1];
                marks.push([beside ? beside[1] : null, severity]);
            }
            return marks;
        """))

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

    def press(self, *keys):
        """Presses `keys` (xdotool's names) as real X key events in this studio's window: GTK
        ignores synthetic events sent to one window, so they go through the X test extension to
        the window given the input focus."""
        env = dict(os.environ, DISPLAY=self.display.name)
        window = wait_for(self._window, 10)
        if not window:
            raise AssertionError("no window of the studio on " + self.display.name)
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True)
        subprocess.run(["xdotool", "key", "--delay", "30", *keys], env=env, check=True)

    def title(self):
        """The window's title, as the window manager shows it."""
        window = wait_for(self._window, 10)
        return self._xdotool("getwindowname", window).strip() if window else None

    def log_lines(self):
        """The output log as [text, class] pairs, without each line's closing line feed."""
        return self.execute("return [...document.querySelectorAll('#output-content > *')]"
                            ".map((line) => [line.textContent.replace(/\\n$/, ''),"
                            " line.className]);")

    def close_window(self):
        self.driver.close()


def fake_program(folder, name, script):
    """Writes an executable shell script `name` into `folder`."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    with open(path, "w") as out:
        out.write("#!/bin/sh\n" + script)
    os.chmod(path, 0o755)
    return path


class StudioTestCase(unittest.TestCase):
    """One display and one studio shared by the tests of a class. Override `make_studio` to
    start the studio differently."""

    @classmethod
    def make_studio(cls, display):
        return Studio(display)

    @classmethod
    def setUpClass(cls):
        cls.display = Display().__enter__()
        try:
            cls.studio = cls.make_studio(cls.display).__enter__()
        except BaseException:
            cls.display.__exit__(None, None, None)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.studio.__exit__(None, None, None)
        cls.display.__exit__(None, None, None)

    def focus_window(self):
        """Gives the studio's window the keyboard, for the real keys that follow; its window."""
        window = wait_for(self.studio._window, 10)
        self.assertTrue(window, "no window of the studio on " + self.display.name)
        self.xdotool("windowfocus", "--sync", window)
        return window

    def xdotool(self, *args):
        return xdotool(self.display, *args, check=True)

    def keys(self, *names):
        press_keys(self.display, *names)

    def type_text(self, text):
        type_keys(self.display, text)
