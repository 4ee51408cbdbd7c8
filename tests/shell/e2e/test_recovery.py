"""No path loses the editor's text: a killed studio gives it back at the next start, a copy is
never taken from a studio that still runs, and a dead web process is replaced with the text
put back and the bridge still working."""

import contextlib
import os
import shutil
import signal
import tempfile
import time
import unittest

from harness import (EDITOR, Studio, clear_primary_selection, fake_program, primary_selection,
                     wait_for)
from outside import PRODUCT_TITLE, OutsideStudio, OutsideTestCase

RESTORED = "\u267b\ufe0f Restored unsaved text from the last session"
RESTARTED = "\u267b\ufe0f The page stopped unexpectedly and was restarted"
PAGE_GIVEN_UP = ("The page stopped unexpectedly three times within a minute, so it was not "
                 "started again.")

# A stand-in interpreter: the encode keeps a copy of the source it was given (and waits first
# while the file "slow" exists); everything else finds nothing.
FAKE_PYTHON = """
[ "$2" = encode ] || exit 1
if [ -e "$HOME/slow" ]; then touch "$HOME/encode-started"; sleep 3; fi
cp "$3" "$HOME/encoded.c.tmp" && mv "$HOME/encoded.c.tmp" "$HOME/encoded.c"
echo '{"success": true}'
"""


class RecoveryTest(OutsideTestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="jex-recovery-test-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.state_home = os.path.join(self.home, "state")

    def outside(self, **options):
        studio = OutsideStudio(self.display, home=self.home, **options)
        self.addCleanup(studio.__exit__, None, None, None)
        return studio.__enter__()

    def driven(self):
        """A studio under WebDriver, returned once its document has started: whatever it was
        going to restore is in the editor by then (the start-up trace notes it after that)."""
        trace = os.path.join(self.home, f"trace-{time.monotonic_ns()}")
        studio = Studio(self.display, env={"XDG_STATE_HOME": self.state_home,
                                           "JEX_STUDIO_STARTUP_TRACE": trace})
        self.addCleanup(studio.__exit__, None, None, None)
        studio.__enter__()

        def started():
            with contextlib.suppress(OSError), open(trace) as lines:
                return any(line.rstrip("\n").endswith(" document started") for line in lines)
            return False
        self.assertTrue(wait_for(started, 30), "the document did not start")
        return studio

    @staticmethod
    def editor_text(studio):
        return studio.execute("return document.getElementById('code-input').value")

    def test_a_killed_studios_text_comes_back_but_never_from_a_studio_that_runs(self):
        first = self.outside()
        first.type_in_editor("// typed before the kill")
        self.assertTrue(first.wait_copy_ending("// typed before the kill"), first.copies())
        typed = next(c["text"] for c in first.copies() if c["text"].endswith("the kill"))

        # The first one still runs: its copy is not another studio's to take.
        second = self.driven()
        started_with = self.editor_text(second)
        self.assertNotEqual(started_with, typed)
        self.assertNotIn(RESTORED, [line for line, _ in second.log_lines()])

        first.process.send_signal(signal.SIGKILL)
        first.process.wait()
        third = self.driven()
        self.assertEqual(self.editor_text(third), typed)
        self.assertIn([RESTORED, "info"], third.log_lines())
        # The copy put back starts a fresh history, as an opened file does: Undo does not bring
        # the starting text back.
        third.click(EDITOR)
        third.press("ctrl+z")
        third.press("shift+ctrl+z")
        third.press("ctrl+z")
        # Keys arrive in order: once a typed letter shows, the Ctrl+Z before it was handled.
        third.press("ctrl+End", "x")
        self.assertTrue(wait_for(lambda: self.editor_text(third) == typed + "x", 5),
                        self.editor_text(third))
        # Claimed: a fourth start does not get the same text again.
        fourth = self.driven()
        self.assertNotEqual(self.editor_text(fourth), typed)

    def test_a_kill_after_a_save_keeps_no_copy_and_never_reverts_a_later_change(self):
        path = os.path.join(self.home, "a.c")
        with open(path, "w") as out:
            out.write("int a;\n")
        first = self.outside()
        first.focus()
        first.keys("ctrl+o")
        first.choose_in_open_dialog(path)
        self.assertEqual(first.wait_title(f"a.c \u2014 {PRODUCT_TITLE}"),
                         f"a.c \u2014 {PRODUCT_TITLE}")
        first.type_in_editor("int typed;")
        self.assertTrue(wait_for(lambda: first.copies(), 10), "unsaved text has a copy")
        first.focus()
        first.keys("ctrl+s")
        self.assertEqual(first.wait_title(f"a.c \u2014 {PRODUCT_TITLE}"),
                         f"a.c \u2014 {PRODUCT_TITLE}")
        self.assertTrue(wait_for(lambda: not first.copies(), 10), first.copies())
        first.process.send_signal(signal.SIGKILL)
        first.process.wait()

        with open(path, "w") as out:
            out.write("int theirs_after_the_kill;\n")
        second = self.outside()
        # The title is settled once the document has started: a new program, nothing restored.
        self.assertEqual(second.title(), PRODUCT_TITLE)
        self.assertEqual(second.copies(), [])
        second.focus()
        second.keys("ctrl+s")  # a new program: the Save dialog, which is left unanswered
        self.assertTrue(second.wait_dialog())
        second.answer_dialog("Escape")
        with open(path) as source:
            self.assertEqual(source.read(), "int theirs_after_the_kill;\n")

    def press_encode_until_encoded(self, studio, marker, timeout=30):
        """Ctrl+Enter in the editor until the stand-in encoder has run (the page may still be
        starting after a reload)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            studio.click_editor()
            studio.keys("ctrl+Return")
            if wait_for(lambda: os.path.exists(marker), 3):
                return True
        return False

    def test_a_dead_web_process_is_replaced_with_the_text_and_a_working_bridge(self):
        bin_dir = os.path.join(self.home, "bin")
        fake_program(bin_dir, "python3", FAKE_PYTHON)
        studio = self.outside(path_prepend=bin_dir)
        studio.type_in_editor("// survives the page")
        self.assertTrue(studio.wait_copy_ending("// survives the page"), studio.copies())
        typed = studio.copies()[0]["text"]

        # An encode is still running when the page dies; its late answer must go nowhere.
        open(os.path.join(self.home, "slow"), "w").close()
        studio.click_editor()
        studio.keys("ctrl+Return")
        self.assertTrue(wait_for(lambda: os.path.exists(
            os.path.join(self.home, "encode-started")), 10))
        old_page = studio.web_process()
        os.kill(old_page, signal.SIGKILL)
        new_page = wait_for(lambda: (studio.web_process() or old_page) != old_page, 20)
        self.assertTrue(new_page, "the page was not started again")
        os.remove(os.path.join(self.home, "slow"))
        marker = os.path.join(self.home, "encoded.c")
        wait_for(lambda: os.path.exists(marker), 10)  # the answer of the old page's encode
        os.remove(marker)

        self.assertTrue(self.press_encode_until_encoded(studio, marker))
        with open(marker) as encoded:
            self.assertEqual(encoded.read(), typed)
        # The text put back starts a fresh history: Ctrl+Z does not bring the start text back.
        os.remove(marker)
        studio.click_editor()
        studio.keys("ctrl+z")
        self.assertTrue(self.press_encode_until_encoded(studio, marker))
        with open(marker) as encoded:
            self.assertEqual(encoded.read(), typed)
        self.assertIsNone(studio.process.poll())

    def test_a_page_that_keeps_dying_is_not_restarted_again_and_again(self):
        studio = self.outside()
        studio.type_in_editor("// kept")
        self.assertTrue(studio.wait_copy_ending("// kept"), studio.copies())
        for _ in range(3):
            page = wait_for(studio.web_process, 20)
            self.assertTrue(page)
            # Killed only once it has finished starting, with the kept text (WebKit aborts the
            # whole program when a web process dies while its launcher still waits for the pid;
            # measured: killed 0.2 s after spawn): once Select All there selects the text.
            clear_primary_selection(self.display)

            def page_selects_the_text():
                studio.focus()
                studio.keys("ctrl+a")
                return "// kept" in primary_selection(self.display)
            self.assertTrue(wait_for(page_selects_the_text, 30), "the page did not come back")
            os.kill(page, signal.SIGKILL)
            wait_for(lambda: studio.web_process() != page, 10)
        # The window shows why in the page's place; Tab gives its message the keyboard, which
        # selects it, as a user would to copy it.
        def message():
            studio.focus()
            studio.keys("Tab")
            return primary_selection(self.display)
        self.assertTrue(wait_for(lambda: message().startswith(PAGE_GIVEN_UP), 20),
                        primary_selection(self.display))
        self.assertIn("\nThe editor's text is kept in ", primary_selection(self.display))
        self.assertIsNone(studio.web_process())
        self.assertIsNone(studio.process.poll())
        self.assertTrue(studio.has_copy_ending("// kept"))


if __name__ == "__main__":
    unittest.main()
