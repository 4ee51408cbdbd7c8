"""Drives the real studio from outside, without WebDriver: real keys through xdotool, the
window's title, and the files it writes. For what a WebDriver session cannot do: the page's
file chooser (an automation session cancels it) and a dying web process (the session dies
with it)."""

import contextlib
import ctypes
import ctypes.util
import glob
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from harness import (PRODUCT_TITLE, STUDIO, Display, base_env, choose_in_open_dialog,
                     choose_in_save_dialog, dialogs, focus_dialog, studio_windows, titled,
                     wait_for, web_processes)


# Xlib's default error handler ends the process: a request to a window that is already gone
# must fail the test, not end the test run.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(
    lambda display, event: 0)


def _x11():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
    x11.XSetErrorHandler(ctypes.cast(_ERROR_HANDLER, ctypes.c_void_p))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


class DisplayHold:
    """Keeps one client connected: Xvfb resets itself when its last client leaves, and a
    studio that connects during the reset finds no display. Also switches key repeat off: on
    a busy machine a key held down for xdotool's few milliseconds can repeat."""

    def __init__(self, display):
        self.x11 = _x11()
        self.x11.XAutoRepeatOff.argtypes = [ctypes.c_void_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.connection = self.x11.XOpenDisplay(display.name.encode())
        if self.connection:
            self.x11.XAutoRepeatOff(self.connection)
            self.x11.XFlush(self.connection)

    def close(self):
        if self.connection:
            self.x11.XCloseDisplay(self.connection)
            self.connection = None


def _send_delete_request(display, window):
    """What a window manager sends when the title bar's close button is pressed."""
    x11 = _x11()

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise RuntimeError(f"cannot open display {display}")
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(connection, window, 0, 0, ctypes.byref(event))
    x11.XFlush(connection)
    x11.XCloseDisplay(connection)


class OutsideStudio:
    """One studio process started directly, as a user would, on `display`."""

    def __init__(self, display, home=None, workdir=None, path_prepend=None, env=None):
        self.display = display
        self.own_home = home is None
        self.home = home or tempfile.mkdtemp(prefix="jex-outside-test-")
        self.workdir = workdir or self.home
        self.state_dir = os.path.join(self.home, "state", "jex-studio")
        self.path_prepend = path_prepend
        self.extra_env = env or {}
        self.process = None

    def __enter__(self):
        env = base_env(self.home)
        env["DISPLAY"] = self.display.name
        env["XDG_STATE_HOME"] = os.path.join(self.home, "state")
        if self.path_prepend:
            env["PATH"] = self.path_prepend + os.pathsep + env["PATH"]
        # The start-up trace notes "document started" once the page's document script has
        # reported: then keys reach the page.
        self.trace = os.path.join(self.home, f"trace-{time.monotonic_ns()}")
        env["JEX_STUDIO_STARTUP_TRACE"] = self.trace
        env.update(self.extra_env)
        self.stderr = open(os.path.join(self.home, f"stderr-{time.monotonic_ns()}"), "w+")
        self.process = subprocess.Popen([STUDIO], cwd=self.workdir, env=env,
                                        stdout=subprocess.DEVNULL, stderr=self.stderr)
        self.window = int(wait_for(self._find_window, 30) or 0)
        if not self.window:
            self.stderr.seek(0)
            report = f"status {self.process.poll()}: {self.stderr.read()[-2000:]}"
            self.__exit__(None, None, None)
            raise RuntimeError(f"the studio's window did not appear ({report})")
        wait_for(self.document_started, 30)
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            with contextlib.suppress(subprocess.TimeoutExpired):
                self.process.wait(timeout=10)
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
        if not self.stderr.closed:
            self.stderr.close()
        if self.own_home:
            shutil.rmtree(self.home, ignore_errors=True)

    # -- the window ------------------------------------------------------------------------
    def _xdotool(self, *args):
        env = dict(os.environ, DISPLAY=self.display.name)
        return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True).stdout

    def _find_window(self):
        found = self._xdotool("search", "--name", PRODUCT_TITLE + "$").split()
        return found[0] if found else None

    def title(self):
        return self._xdotool("getwindowname", str(self.window)).strip()

    def wait_title(self, title, timeout=10):
        """The title once it is `title`, or what it is when the time is up."""
        wait_for(lambda: self.title() == title, timeout)
        return self.title()

    def windows(self):
        """The studio's visible top-level windows: the main one, plus any dialog that is up."""
        return [str(w) for w in studio_windows(self.display)]

    def dialog_titles(self):
        """The titles of the dialogs that are up: "Open", "Save As", "" for a message."""
        return [self._xdotool("getwindowname", str(w)).rstrip("\n")
                for w in dialogs(self.display, self.window)]

    def wait_dialog(self, shown=True, timeout=10):
        return wait_for(lambda: bool(dialogs(self.display, self.window)) == shown, timeout)

    def answer_dialog(self, *keys):
        """Keys to the dialog that is up, once it has the keyboard."""
        focus_dialog(self.display, self.window)
        self.keys(*keys)

    def focus(self):
        # Raised too: a window left by an earlier test may still cover the same spot.
        self._xdotool("windowraise", str(self.window))
        self._xdotool("windowfocus", "--sync", str(self.window))

    def keys(self, *keys):
        self._xdotool("key", "--delay", "40", *keys)

    def type(self, text):
        self._xdotool("type", "--delay", "15", text)

    def click_editor(self):
        self.focus()
        self._xdotool("mousemove", "--window", str(self.window), "300", "400", "click", "1")

    def type_in_editor(self, text):
        self.click_editor()
        self.keys("ctrl+End")
        self.type(text)

    def choose_in_open_dialog(self, path):
        choose_in_open_dialog(self.display, self.window, path)

    def choose_in_save_dialog(self, path):
        choose_in_save_dialog(self.display, self.window, path)

    def open_file(self, path):
        """Open (Ctrl+O) with `path` named in its dialog."""
        self.focus()
        self.keys("ctrl+o")
        self.choose_in_open_dialog(path)

    def close_from_window_manager(self):
        _send_delete_request(self.display.name, self.window)

    # -- what it leaves on disk ------------------------------------------------------------
    def copies(self):
        """The recovery copies in the state directory, as {"text", "path"} objects."""
        found = []
        for name in glob.glob(os.path.join(self.state_dir, "*.json")):
            with contextlib.suppress(OSError, ValueError), open(name) as source:
                found.append(json.load(source))
        return found

    def wait_copy_text(self, text, timeout=10):
        return wait_for(lambda: any(copy["text"] == text for copy in self.copies()), timeout)

    def has_copy_ending(self, end):
        """Whether a recovery copy's text ends with `end`."""
        return any(copy["text"].endswith(end) for copy in self.copies())

    def wait_copy_ending(self, end, timeout=10):
        return wait_for(lambda: self.has_copy_ending(end), timeout)

    def web_process(self):
        """The page's web process, sandboxed or not; None while there is none."""
        found = web_processes(self.process.pid)
        return found[0] if found else None

    def document_started(self):
        with contextlib.suppress(OSError), open(self.trace) as lines:
            return any(line.rstrip("\n").endswith(" document started") for line in lines)
        return False

    def wait_exit(self, timeout):
        with contextlib.suppress(subprocess.TimeoutExpired):
            return self.process.wait(timeout=timeout)
        return None


class OutsideTestCase(unittest.TestCase):
    """One Xvfb display for the whole class, held open (see DisplayHold)."""

    @classmethod
    def setUpClass(cls):
        cls.display = Display().__enter__()
        cls.hold = DisplayHold(cls.display)

    @classmethod
    def tearDownClass(cls):
        cls.hold.close()
        cls.display.__exit__(None, None, None)

    def start(self, **options):
        """A studio on the class's display, ended when the test ends."""
        studio = OutsideStudio(self.display, **options)
        self.addCleanup(studio.__exit__, None, None, None)
        return studio.__enter__()

    def folder(self):
        """An empty folder, removed when the test ends."""
        path = tempfile.mkdtemp(prefix="jex-files-")
        self.addCleanup(shutil.rmtree, path, True)
        return path

    def open_file(self, studio, path, expect_question=False):
        """Opens `path` through the Open dialog; unless a question is expected first, the title
        then names the file."""
        studio.open_file(path)
        if not expect_question:
            name = os.path.basename(path)
            self.assertEqual(studio.wait_title(titled(name)), titled(name))


def drop_file(test, display, drag_source, path):
    """Drags `path` from a stand-in file manager (`drag_source`, a small window at the right
    edge) onto the studio's editor, in steps as a hand would."""
    env = dict(os.environ, DISPLAY=display.name)
    source = subprocess.Popen([drag_source, path], env=env, stderr=subprocess.DEVNULL)
    test.addCleanup(source.wait)
    test.addCleanup(source.terminate)
    xdotool = lambda *args: subprocess.run(["xdotool", *args], env=env, check=True)
    wait_for(lambda: subprocess.run(["xdotool", "search", "--name", "^drag source$"],
                                    env=env, capture_output=True).returncode == 0, 10)
    time.sleep(0.5)
    xdotool("mousemove", "1500", "70", "mousedown", "1")
    for x in (1480, 1400, 1200, 900, 600, 400, 300):
        xdotool("mousemove", str(x), "400")
        time.sleep(0.1)
    xdotool("mouseup", "1")
