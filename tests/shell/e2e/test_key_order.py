"""Keys typed while the page is busy come before a menu key pressed after them: the page works
through the letters before Save or Close Window asks it for the text. Real keys through xdotool
into the real window; WebDriver only keeps the page busy; the file on disk is the judge."""

import os
import subprocess
import tempfile
import time
import unittest

from harness import Studio, wait_for
from outside import PRODUCT_TITLE, OutsideTestCase

# Keeps the page's main thread busy for a while, from a timer, so the script itself returns at
# once and the keys that follow queue up behind the busy page.
BUSY_PAGE = ("setTimeout(() => { const end = Date.now() + arguments[0];"
             " while (Date.now() < end) {} }, 0); return true;")
BUSY_MS = 1500


def titled(name, modified=False):
    return ("\u2022 " if modified else "") + f"{name} \u2014 {PRODUCT_TITLE}"


def read(path):
    with open(path, "rb") as source:
        return source.read()


class KeyOrderTest(OutsideTestCase):
    def xdotool(self, *args):
        env = dict(os.environ, DISPLAY=self.display.name)
        return subprocess.run(["xdotool", *args], env=env, capture_output=True,
                              text=True).stdout

    def window(self):
        found = self.xdotool("search", "--name", PRODUCT_TITLE + "$").split()
        return found[0] if found else None

    def title(self, window):
        return self.xdotool("getwindowname", window).strip()

    def dialogs(self, window):
        shown = self.xdotool("search", "--onlyvisible", "--class", "^jex-studio$").split()
        return [w for w in shown if w != window]

    def saved_studio(self):
        """A studio whose document is saved to a file of its own, the focus in the editor; its
        window, the file, and a function that closes it."""
        folder = tempfile.mkdtemp(prefix="jex-keys-")
        self.addCleanup(subprocess.run, ["rm", "-rf", folder])
        path = os.path.join(folder, "a.c")
        studio = Studio(self.display).__enter__()
        closed = []

        def close():  # once, so that the next studio's window is the only one
            if not closed:
                closed.append(True)
                studio.__exit__(None, None, None)
        self.addCleanup(close)
        window = wait_for(self.window, 10)
        self.assertTrue(window)
        self.xdotool("windowfocus", "--sync", window)
        studio.find(".cm-content").click()
        studio.execute("document.getElementById('code-input').value = ''")
        self.xdotool("key", "ctrl+s")
        self.assertTrue(wait_for(lambda: self.dialogs(window), 10), "no Save As dialog")
        time.sleep(0.3)
        self.xdotool("key", "ctrl+a")
        self.xdotool("type", "--delay", "15", path)
        time.sleep(0.3)
        self.xdotool("key", "Return")
        self.assertEqual(self.wait_title(window, titled("a.c")), titled("a.c"))
        self.assertTrue(wait_for(lambda: not self.dialogs(window), 10))
        self.xdotool("windowfocus", "--sync", window)
        studio.find(".cm-content").click()
        return studio, window, path, close

    def wait_title(self, window, title, timeout=10):
        wait_for(lambda: self.title(window) == title, timeout)
        return self.title(window)

    def test_a_menu_key_waits_for_the_keys_typed_before_it(self):
        # Save writes at once; Close Window asks first and saves on Save.
        for keys, answer in (("ctrl+s", None), ("ctrl+w", "alt+s")):
            with self.subTest(keys=keys):
                studio, window, path, close = self.saved_studio()
                studio.execute(BUSY_PAGE, BUSY_MS)
                # Real keys, one right after the other, while the page is busy.
                self.xdotool("type", "--delay", "1", "int typed;")
                self.xdotool("key", "--delay", "1", keys)
                if answer:
                    self.assertTrue(wait_for(lambda: self.dialogs(window), 15), "no question")
                    self.xdotool("windowfocus", "--sync", self.dialogs(window)[-1])
                    self.xdotool("key", answer)
                    self.assertEqual(studio.wait_exit(15), 0)
                    self.assertEqual(read(path), b"int typed;")
                else:
                    # Past the busy time, and then the page's report of the typing.
                    time.sleep(BUSY_MS / 1000 + 1)
                    self.assertEqual(read(path), b"int typed;")
                    self.assertEqual(self.title(window), titled("a.c"))
                close()


if __name__ == "__main__":
    unittest.main()
