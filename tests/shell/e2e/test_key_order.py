"""Keys typed while the page is busy come before a menu key pressed after them: the page works
through the letters before Save or Close Window asks it for the text. Real keys through xdotool
into the real window; WebDriver only keeps the page busy; the file on disk is the judge."""

import os
import shutil
import tempfile
import unittest

from harness import (PRODUCT_TITLE, Studio, choose_in_save_dialog, dialogs, focus_dialog,
                     press_keys, read, titled, type_keys, wait_for, xdotool)
from outside import OutsideTestCase

# Keeps the page's main thread busy for a while, from a timer, so the script itself returns at
# once and the keys that follow queue up behind the busy page.
BUSY_PAGE = ("setTimeout(() => { const end = Date.now() + arguments[0];"
             " while (Date.now() < end) {} }, 0); return true;")
BUSY_MS = 1500


class KeyOrderTest(OutsideTestCase):
    def window(self):
        found = xdotool(self.display, "search", "--name", PRODUCT_TITLE + "$").split()
        return int(found[0]) if found else None

    def title(self, window):
        return xdotool(self.display, "getwindowname", str(window)).strip()

    def saved_studio(self):
        """A studio whose document is saved to a file of its own, the focus in the editor; its
        window, the file, and a function that closes it."""
        folder = tempfile.mkdtemp(prefix="jex-keys-")
        self.addCleanup(shutil.rmtree, folder, True)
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
        xdotool(self.display, "windowfocus", "--sync", str(window))
        studio.find(".cm-content").click()
        studio.execute("document.getElementById('code-input').value = ''")
        press_keys(self.display, "ctrl+s")
        self.assertTrue(wait_for(lambda: dialogs(self.display, window), 10), "no Save As dialog")
        choose_in_save_dialog(self.display, window, path)
        self.assertEqual(self.wait_title(window, titled("a.c")), titled("a.c"))
        self.assertTrue(wait_for(lambda: not dialogs(self.display, window), 10))
        xdotool(self.display, "windowfocus", "--sync", str(window))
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
                type_keys(self.display, "int typed;", delay=1)
                press_keys(self.display, keys, delay=1)
                if answer:
                    focus_dialog(self.display, window, timeout=15)
                    press_keys(self.display, answer)
                    self.assertEqual(studio.wait_exit(15), 0)
                    self.assertEqual(read(path), b"int typed;")
                else:
                    # Saved with the letters typed before the key: had the key overtaken them,
                    # the file would stay empty and the letters would wait unsaved.
                    self.assertTrue(wait_for(lambda: read(path) == b"int typed;", 15),
                                    read(path))
                    # The page's reports come in order: once a letter typed now has made the
                    # document unsaved and taking it away has made it saved again, the report of
                    # the letters before the key has come too, and left the document saved.
                    press_keys(self.display, "x")
                    self.assertEqual(self.wait_title(window, titled("a.c", True)),
                                     titled("a.c", True))
                    press_keys(self.display, "BackSpace")
                    self.assertEqual(self.wait_title(window, titled("a.c")), titled("a.c"))
                close()


if __name__ == "__main__":
    unittest.main()
