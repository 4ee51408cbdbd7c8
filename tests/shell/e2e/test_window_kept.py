"""The window as desktop programs keep it: small enough for an 800 x 600 screen with every
control in reach, its size kept for the next start, and a menu bar that can be read in the dark
and the light theme. Real windows under Xvfb, sized with xdotool, judged by their pixels."""

import os
import subprocess
import tempfile
import unittest

from harness import Display, Studio, wait_for
from outside import PRODUCT_TITLE, OutsideStudio
from test_desktop import Frame, geometry, xdotool

# Every control of the page a user works with.
CONTROLS = ("#code-editor .cm-content, #encode-btn, #run-btn, #bench-btn, #report-btn, "
            "#watch-toggle, #load-file, #clear-code, #output")
# What WCAG asks of normal text.
READABLE = 4.5


def luminance(rgb):
    def channel(value):
        value /= 255
        return value / 12.92 if value <= 0.03928 else ((value + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    high, low = sorted((luminance(a), luminance(b)), reverse=True)
    return (high + 0.05) / (low + 0.05)


class SmallScreenTest(unittest.TestCase):
    SCREEN = (800, 600)

    def test_the_window_fits_and_every_control_can_be_reached(self):
        with Display(size="%dx%d" % self.SCREEN) as display, Studio(display) as studio:
            window = int(xdotool(display, "search", "--onlyvisible", "--name",
                                 PRODUCT_TITLE + "$").split()[0])
            x, y, width, height = geometry(display, window)
            self.assertLessEqual(x + width, self.SCREEN[0])
            self.assertLessEqual(y + height, self.SCREEN[1])
            # Each control, brought into view as keyboard focus or scrolling would, is the one
            # a click at its middle reaches: at this screen's size, and at the smallest the
            # window can be made (where the page stacks its panels).
            for size in (None, (300, 200)):
                if size:
                    studio.driver.set_window_rect(width=size[0], height=size[1])
                    wait_for(lambda: studio.execute("return innerWidth") == 600, 5)
                with self.subTest(size=studio.execute("return [innerWidth, innerHeight]")):
                    self.assertEqual(self.unreachable(studio), [])

    @staticmethod
    def unreachable(studio):
        return studio.execute("""
            const missed = [];
            for (const control of document.querySelectorAll(arguments[0])) {
                control.scrollIntoView({block: 'nearest', inline: 'nearest'});
                const box = control.getBoundingClientRect();
                const hit = document.elementFromPoint(box.left + box.width / 2,
                                                      box.top + Math.min(box.height / 2, 10));
                const inView = box.width > 0 && box.height > 0 && box.bottom <= innerHeight &&
                    box.right <= innerWidth;
                if (!inView || !hit || !(control.contains(hit) || hit.contains(control) ||
                                         hit.htmlFor === control.id))
                    missed.push(control.id || control.className);
            }
            const all = document.querySelectorAll(arguments[0]).length;
            return all === 9 ? missed : ['found ' + all + ' of the 9 controls'];""", CONTROLS)


class KeptAcrossStartsTest(unittest.TestCase):
    def test_the_size_the_window_was_left_at_is_the_next_starts(self):
        home = tempfile.mkdtemp(prefix="jex-window-kept-")
        self.addCleanup(subprocess.run, ["rm", "-rf", home])
        with Display() as display:
            with OutsideStudio(display, home=home) as studio:
                _, _, width, height = geometry(display, studio.window)
                self.assertEqual(width, 1400, "the first start opens at the configured size")
                xdotool(display, "windowsize", str(studio.window), "1000", "700")
                self.assertTrue(wait_for(
                    lambda: geometry(display, studio.window)[2:] == (1000, 700), 5))
                studio.focus()
                studio.keys("ctrl+w")
                self.assertEqual(studio.wait_exit(20), 0)
            with OutsideStudio(display, home=home) as studio:
                self.assertEqual(geometry(display, studio.window)[2:], (1000, 700))


class ZoomTest(unittest.TestCase):
    def test_ctrl_plus_minus_and_zero_zoom_the_editors_text_and_the_next_start_keeps_it(self):
        home = tempfile.mkdtemp(prefix="jex-zoom-kept-")
        self.addCleanup(subprocess.run, ["rm", "-rf", home])
        sizes = ("return [getComputedStyle(document.querySelector('#code-editor .cm-line'))"
                 ".fontSize, getComputedStyle(document.getElementById('output')).fontSize]")
        with Display() as display:
            with Studio(display, env={"HOME": home}) as studio:
                self.assertEqual(studio.execute(sizes), ["13px", "13px"])
                steps = [("ctrl+plus", "14.3px"), ("ctrl+plus", "16.25px"),
                         ("ctrl+minus", "14.3px"), ("ctrl+0", "13px"), ("ctrl+equal", "14.3px")]
                for key, size in steps:
                    with self.subTest(key=key):
                        studio.press(key)
                        wait_for(lambda: studio.execute(sizes)[0] == size, 5)
                        # The editor's text alone: the log keeps its size.
                        self.assertEqual(studio.execute(sizes), [size, "13px"])
            with Studio(display, env={"HOME": home}) as studio:
                wait_for(lambda: studio.execute(sizes)[0] == "14.3px", 10)
                self.assertEqual(studio.execute(sizes), ["14.3px", "13px"])


class MenuBarContrastTest(unittest.TestCase):
    def menu_bar_contrast(self, env):
        with Display() as display, OutsideStudio(display, env=env) as studio:
            studio.focus()
            frame = Frame(display, studio.window, crop_height=18)
            pixels = list(frame.rgb(step=1))
            background = max(set(pixels), key=pixels.count)
            text = max(pixels, key=lambda p: contrast(p, background))
            return contrast(text, background)

    def test_the_menu_bar_is_readable_in_the_dark_and_the_light_theme(self):
        for theme in (None, "Adwaita", "Adwaita:dark"):
            with self.subTest(theme=theme):
                env = {"GTK_THEME": theme} if theme else {}
                self.assertGreaterEqual(self.menu_bar_contrast(env), READABLE)


if __name__ == "__main__":
    unittest.main()
