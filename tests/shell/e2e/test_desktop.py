"""The studio as a desktop application: no white frame while it opens, dark chrome around the
dark page, the editor ready to type in, the shortcuts window on Ctrl+?, and a window that fits
a small screen at scale 2. Driven from outside, as a user would, with screenshots of the real
window."""

import os
import subprocess
import threading
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains

from harness import PRODUCT_TITLE, Display, Studio, wait_for, xdotool
from outside import OutsideStudio, OutsideTestCase

SHORTCUTS_TITLE = "Keyboard Shortcuts"
PAGE_HEIGHT = 900
# A frame is "mostly white" when more than this share of its pixels is.
MOSTLY = 0.5
# Below this mean brightness (0-255) the chrome counts as dark; the light theme's is above 230.
DARK = 110


class Frame:
    """A screenshot of one window, as RGB bytes."""

    def __init__(self, display, window, crop_height=None):
        ppm = subprocess.run(["import", "-display", display.name, "-window", str(window), "ppm:-"],
                             capture_output=True, check=True).stdout
        # Binary PPM: "P6", width, height, maximum value, each followed by one blank, then pixels.
        magic, width, height, _, self.pixels = ppm.split(maxsplit=4)
        if magic != b"P6":
            raise ValueError("not a binary PPM")
        self.width, self.height = int(width), int(height)
        if crop_height is not None:
            self.height = min(self.height, crop_height)
            self.pixels = self.pixels[:self.width * self.height * 3]

    def rgb(self, step=7):
        """Every `step`th pixel, as (r, g, b)."""
        pixels = self.pixels
        for offset in range(0, len(pixels) - 2, 3 * step):
            yield pixels[offset], pixels[offset + 1], pixels[offset + 2]

    def white_share(self):
        sample = list(self.rgb())
        return sum(1 for r, g, b in sample if min(r, g, b) >= 235) / len(sample)

    def brightness(self):
        sample = list(self.rgb())
        return sum((r + g + b) / 3 for r, g, b in sample) / len(sample)


def geometry(display, window):
    """(x, y, width, height) of a window, in device pixels."""
    values = {}
    for line in xdotool(display, "getwindowgeometry", "--shell", str(window)).split():
        key, _, value = line.partition("=")
        values[key] = int(value)
    return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]


class FrameRecorder(threading.Thread):
    """Screenshots of the studio's window, from the moment it is mapped until stopped."""

    def __init__(self, display):
        super().__init__(daemon=True)
        self.display = display
        self.frames = []  # white share of each
        self.stopped = threading.Event()

    def run(self):
        window = None
        while not self.stopped.is_set():
            if window is None:
                found = xdotool(self.display, "search", "--onlyvisible", "--name",
                                PRODUCT_TITLE + "$").split()
                window = found[0] if found else None
                if window is None:
                    time.sleep(0.01)
                    continue
            try:
                self.frames.append(Frame(self.display, window).white_share())
            except (subprocess.CalledProcessError, ValueError):
                pass  # the window is between map and first expose
            time.sleep(0.05)

    def stop(self):
        self.stopped.set()
        self.join(timeout=10)


class DesktopTest(OutsideTestCase):
    def outside(self, display=None, **options):
        studio = OutsideStudio(display or self.display, **options)
        self.addCleanup(studio.__exit__, None, None, None)
        return studio.__enter__()

    def test_no_frame_is_mostly_white_from_the_first_map_on(self):
        recorder = FrameRecorder(self.display)
        recorder.start()
        try:
            studio = self.outside()
            time.sleep(1)
        finally:
            recorder.stop()
        self.assertGreaterEqual(len(recorder.frames), 3, "too few frames to judge")
        whitest = max(recorder.frames)
        self.assertLess(whitest, MOSTLY, f"white shares of the frames: {recorder.frames}")
        # The page itself was on show by the end, dark as ever.
        self.assertLess(Frame(self.display, studio.window).white_share(), 0.1)

    def test_the_menu_bar_and_the_dialogs_are_dark(self):
        studio = self.outside()
        menu_height = geometry(self.display, studio.window)[3] - PAGE_HEIGHT
        self.assertGreater(menu_height, 10)
        menu_bar = Frame(self.display, studio.window, crop_height=menu_height)
        self.assertLess(menu_bar.brightness(), DARK)

        studio.focus()
        studio.keys("ctrl+o")
        self.assertTrue(studio.wait_dialog(), "the Open dialog did not appear")
        time.sleep(0.5)
        dialog = [w for w in studio.windows() if int(w) != studio.window][-1]
        self.assertLess(Frame(self.display, dialog).brightness(), DARK)
        studio.answer_dialog("Escape")
        self.assertTrue(studio.wait_dialog(shown=False))

    def test_the_editor_has_the_focus_when_the_page_is_ready(self):
        studio = self.outside()
        # The page's start text; no copy is kept of it until it is changed.
        with open(os.path.join(os.path.dirname(__file__), "..", "..", "fixtures",
                               "example_program.c"), encoding="utf-8") as example:
            first = example.read()
        # No click: the window gets the keyboard, as a window manager would give it at start.
        studio.focus()
        studio.type("// ")
        self.assertTrue(studio.wait_copy_text("// " + first),
                        f"typed text did not land at the editor's start: {studio.copies()}")

    def test_ctrl_question_opens_the_shortcuts_window(self):
        studio = self.outside()
        studio.focus()
        studio.keys("ctrl+question")
        self.assertTrue(wait_for(lambda: SHORTCUTS_TITLE in studio.dialog_titles(), 10),
                        f"windows up: {studio.dialog_titles()}")
        shortcuts = [w for w in studio.windows() if int(w) != studio.window][-1]
        time.sleep(0.3)
        frame = Frame(self.display, shortcuts)
        self.assertLess(frame.brightness(), DARK)
        # Its two columns of keys, not an empty page (which opens at about 320 x 190).
        self.assertGreaterEqual(frame.width, 600)
        self.assertGreaterEqual(frame.height, 400)
        # Escape closes it again; the studio goes on.
        xdotool(self.display, "windowfocus", "--sync", shortcuts)
        studio.keys("Escape")
        self.assertTrue(wait_for(lambda: SHORTCUTS_TITLE not in studio.dialog_titles(), 10))
        self.assertIsNone(studio.process.poll())


class DividerTest(unittest.TestCase):
    """The divider in WebKit, with real pointer input through WebDriver."""

    def test_dragging_the_divider_widens_the_editor_and_a_double_click_resets_it(self):
        with Display() as display, Studio(display) as studio:
            widths = ("return ['.editor-panel', '.output-panel'].map((s) =>"
                      " Math.round(document.querySelector(s).getBoundingClientRect().width))")
            start = studio.execute(widths)
            self.assertLessEqual(abs(start[0] - start[1]), 1, start)
            handle = studio.find(".panel-divider")
            ActionChains(studio.driver).drag_and_drop_by_offset(handle, 150, 0).perform()
            dragged = wait_for(lambda: (lambda w: w if w[0] > start[0] + 100 else None)(
                studio.execute(widths)), 5)
            self.assertTrue(dragged, studio.execute(widths))
            self.assertLessEqual(abs(sum(dragged) - sum(start)), 1)
            ActionChains(studio.driver).double_click(studio.find(".panel-divider")).perform()
            self.assertTrue(wait_for(lambda: studio.execute(widths) == start, 5),
                            studio.execute(widths))


class ScaledScreenTest(unittest.TestCase):
    """A 2560 x 1600 screen at GDK_SCALE=2 has room for 1280 x 800 of the toolkit's pixels."""

    SCREEN = (2560, 1600)

    def test_the_window_fits_the_screen(self):
        with Display(size="%dx%d" % self.SCREEN) as display:
            with Studio(display, env={"GDK_SCALE": "2"}) as studio:
                rect = studio.driver.get_window_rect()
                window = int(xdotool(display, "search", "--onlyvisible", "--name",
                                     PRODUCT_TITLE + "$").split()[0])
                x, y, width, height = geometry(display, window)
                self.assertLessEqual(x + width, self.SCREEN[0], (x, y, width, height))
                self.assertLessEqual(y + height, self.SCREEN[1], (x, y, width, height))
                # It fills the room it has: the full width, and at least the minimum page area.
                self.assertEqual(width, self.SCREEN[0])
                page = studio.execute("return [window.innerWidth, window.innerHeight]")
                self.assertGreaterEqual(page[0], 900)
                self.assertGreaterEqual(page[1], 600)
                self.assertEqual(rect["width"] * 2, width)


if __name__ == "__main__":
    unittest.main()
