"""Open, Save and Save As through the real GTK file dialogs, the title that names the document,
and the question before a close with unsaved changes. Driven from outside with real keys."""

import os
import signal
import stat
import subprocess
import unittest

from harness import PRODUCT_TITLE, titled, wait_for
from outside import OutsideTestCase, drop_file

DRAG_SOURCE = os.environ.get("JEX_DRAG_SOURCE", "")
SOURCE = "int main(void) {\n    // caf\u00e9 \u2014 \u03bb\n    return 0;\n}\n"


class DocumentTest(OutsideTestCase):
    def open_file(self, studio, path, expect_question=False):
        super().open_file(studio, path)
        with open(path, encoding="utf-8", errors="replace") as source:
            self.holds_the_files_text(studio, source.read(), os.path.basename(path))

    def holds_the_files_text(self, studio, text, name):
        """The editor holds `text`: a letter typed at its end makes it unsaved, with a copy of
        the text and the letter; taken away again, the text is the file's again and unsaved no
        more (the editor compares with what it was given)."""
        studio.type_in_editor("/")
        self.assertTrue(studio.wait_copy_text(text + "/"), studio.copies())
        studio.keys("BackSpace")
        self.assertEqual(studio.wait_title(titled(name)), titled(name))
        self.assertTrue(wait_for(lambda: studio.copies() == [], 10), studio.copies())

    def test_open_edit_save_writes_the_editors_text_and_keeps_the_mode(self):
        path = os.path.join(self.folder(), "prog.c")
        with open(path, "w", encoding="utf-8") as out:
            out.write(SOURCE)
        os.chmod(path, 0o640)
        studio = self.start()
        self.assertEqual(studio.title(), PRODUCT_TITLE)
        self.open_file(studio, path)

        studio.type_in_editor("// more")
        self.assertEqual(studio.wait_title(titled("prog.c", True)), titled("prog.c", True))
        studio.keys("ctrl+s")
        self.assertEqual(studio.wait_title(titled("prog.c")), titled("prog.c"))
        with open(path, "rb") as written:
            self.assertEqual(written.read(), (SOURCE + "// more").encode())
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o640)

        # Saved: the window closes at once, and the recovery copy goes with it.
        studio.keys("ctrl+w")
        self.assertEqual(studio.wait_exit(20), 0)
        self.assertEqual(studio.copies(), [])

    def test_save_as_names_the_new_file(self):
        folder = self.folder()
        studio = self.start()
        studio.type_in_editor("// new")
        studio.keys("shift+ctrl+s")
        studio.choose_in_save_dialog(os.path.join(folder, "fresh.c"))
        self.assertEqual(studio.wait_title(titled("fresh.c")), titled("fresh.c"))
        with open(os.path.join(folder, "fresh.c")) as written:
            self.assertTrue(written.read().endswith("}// new"))

    def read_only_folder(self):
        """A folder that refuses writes, also to the superuser: a read-only file system."""
        folder = self.folder()
        if os.geteuid() != 0:
            with open(os.path.join(folder, "old.c"), "w", encoding="utf-8") as out:
                out.write(SOURCE)
            os.chmod(folder, 0o555)
            self.addCleanup(os.chmod, folder, 0o755)
            return folder
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", folder],
                          capture_output=True).returncode != 0:
            self.skipTest("running as root without the right to mount a read-only folder")
        self.addCleanup(subprocess.run, ["umount", folder])
        with open(os.path.join(folder, "old.c"), "w", encoding="utf-8") as out:
            out.write(SOURCE)
        subprocess.run(["mount", "-o", "remount,ro", folder], check=True)
        return folder

    def test_save_as_into_a_read_only_folder_fails_with_a_dialog_and_keeps_the_old_file(self):
        folder = self.read_only_folder()
        studio = self.start()
        studio.type_in_editor("// not to be written")
        studio.keys("shift+ctrl+s")
        studio.choose_in_save_dialog(os.path.join(folder, "old.c"))
        # The file exists: the chooser asks whether to replace it; yes.
        self.assertTrue(wait_for(lambda: len(studio.dialog_titles()) == 2, 10),
                        studio.dialog_titles())
        studio.answer_dialog("alt+r")
        # Then the error: the chooser is gone, the error message is up.
        self.assertTrue(wait_for(lambda: studio.dialog_titles() == [""], 10),
                        studio.dialog_titles())
        with open(os.path.join(folder, "old.c"), encoding="utf-8") as kept:
            self.assertEqual(kept.read(), SOURCE)
        self.assertEqual(os.listdir(folder), ["old.c"])
        # Still the changed new program: closing would ask.
        self.assertEqual(studio.title(), "\u2022 " + PRODUCT_TITLE)
        studio.answer_dialog("Return")
        self.assertTrue(studio.wait_dialog(shown=False))

    def test_closing_with_changes_asks_first_and_without_them_does_not(self):
        studio = self.start()
        studio.type_in_editor("// unsaved")
        studio.wait_copy_ending("// unsaved")
        # (how the close is asked for)
        for name, close in [("window manager", studio.close_from_window_manager),
                            ("Close Window", lambda: studio.keys("ctrl+w")),
                            ("Quit", lambda: studio.keys("ctrl+q"))]:
            with self.subTest(name):
                studio.focus()
                close()
                self.assertTrue(studio.wait_dialog(), f"no question after {name}")
                studio.answer_dialog("Escape")  # Cancel
                self.assertTrue(studio.wait_dialog(shown=False))
                self.assertIsNone(studio.process.poll())
        studio.focus()
        studio.close_from_window_manager()
        self.assertTrue(studio.wait_dialog())
        studio.answer_dialog("alt+w")  # Close Without Saving
        self.assertEqual(studio.wait_exit(20), 0)
        self.assertEqual(studio.copies(), [])

        untouched = self.start()
        untouched.close_from_window_manager()
        self.assertEqual(untouched.wait_exit(20), 0)

    def test_a_signal_ends_at_once_even_while_the_question_is_up_and_keeps_the_copy(self):
        # SIGTERM; Ctrl+C in the terminal; the terminal going away.
        for sent in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(sent.name):
                studio = self.start()
                studio.type_in_editor("// kept for the next start")
                self.assertTrue(studio.wait_copy_ending("// kept for the next start"),
                                studio.copies())
                studio.keys("ctrl+w")
                self.assertTrue(studio.wait_dialog())
                studio.process.send_signal(sent)
                self.assertEqual(studio.wait_exit(20), 0)
                self.assertTrue(studio.has_copy_ending("// kept for the next start"))

    def test_a_file_dropped_on_the_window_is_opened_like_one_loaded(self):
        path = os.path.join(self.folder(), "dropped.c")
        with open(path, "w", encoding="utf-8") as out:
            out.write(SOURCE)
        studio = self.start()
        drop_file(self, self.display, DRAG_SOURCE, path)
        self.assertEqual(studio.wait_title(titled("dropped.c")), titled("dropped.c"))
        # The file's text, as Load puts it: not its name typed into the editor.
        self.holds_the_files_text(studio, SOURCE, "dropped.c")


if __name__ == "__main__":
    unittest.main()
