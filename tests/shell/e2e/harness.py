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
import subprocess
import sys
import unittest

from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

# Starting Xvfb and the studio, waiting and the process table live in one module that the
# bench uses too; the tests import them from here as before.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import studio_driver  # noqa: E402
from studio_driver import (STUDIO, WEB_PROCESS_NAME, Display, alive, base_env,  # noqa: E402,F401
                           descendants, fake_program, process_name, processes, smaps_rollup,
                           wait_for, web_processes)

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


# What a failed WebDriver command raises.
WebDriverError = WebDriverException


class Studio(studio_driver.Studio):
    """One studio under WebDriver (tests/studio_driver.py), with the helpers that read and
    drive its page and editor."""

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
