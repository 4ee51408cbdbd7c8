"""What the document does at the moments that used to lose work: a close right after typing,
an Open over unsaved changes (and Undo after it), files that cannot be opened, odd file names,
line endings, a file changed by another program, and a window closed before its page reported.
Driven from outside with real keys; the files on disk are the judge."""

import os
import subprocess
import tempfile
import time
import unittest

from harness import PRODUCT_TITLE, STUDIO, base_env, read, titled, wait_for, write
from outside import OutsideStudio, OutsideTestCase, drop_file

DRAG_SOURCE = os.environ.get("JEX_DRAG_SOURCE", "")


class EarlyStudio(OutsideStudio):
    """A studio taken as started as soon as its window exists, not once its page reported."""

    def __enter__(self):
        env = base_env(self.home)
        env["DISPLAY"] = self.display.name
        env["XDG_STATE_HOME"] = os.path.join(self.home, "state")
        self.stderr = open(os.path.join(self.home, f"stderr-{time.monotonic_ns()}"), "w+")
        self.process = subprocess.Popen([STUDIO], cwd=self.workdir, env=env,
                                        stdout=subprocess.DEVNULL, stderr=self.stderr)
        self.window = int(wait_for(self._find_window, 30, interval=0.01) or 0)
        if not self.window:
            raise RuntimeError("the studio's window did not appear")
        return self


class DocumentFlowTest(OutsideTestCase):
    def test_closing_right_after_typing_asks(self):
        studio = self.start()
        studio.type_in_editor("x")
        time.sleep(0.1)  # well before the page's next report
        studio.keys("ctrl+w")
        self.assertTrue(studio.wait_dialog(), "no question right after typing")
        studio.answer_dialog("Escape")
        self.assertTrue(studio.wait_dialog(shown=False))
        self.assertIsNone(studio.process.poll())
        self.assertEqual(studio.wait_title("\u2022 " + PRODUCT_TITLE), "\u2022 " + PRODUCT_TITLE)

    def test_open_over_unsaved_changes_asks_and_undo_stays_in_the_new_file(self):
        folder = self.folder()
        first, second = os.path.join(folder, "a.c"), os.path.join(folder, "b.c")
        write(first, b"int a;\n")
        write(second, b"int b;\n" * 3000)  # a long file: Undo of the old text would shrink it
        studio = self.start()
        self.open_file(studio, first)
        studio.type_in_editor("int edit;")
        self.assertEqual(studio.wait_title(titled("a.c", True)), titled("a.c", True))

        # Cancel keeps everything as it was.
        self.open_file(studio, second, expect_question=True)
        self.assertTrue(wait_for(lambda: studio.dialog_titles() == [""], 10),
                        studio.dialog_titles())
        studio.answer_dialog("Escape")
        self.assertTrue(studio.wait_dialog(shown=False))
        self.assertEqual(studio.title(), titled("a.c", True))

        # Don't Save opens the other file; Undo then cannot bring a.c's text under b.c's name.
        self.open_file(studio, second, expect_question=True)
        self.assertTrue(wait_for(lambda: studio.dialog_titles() == [""], 10),
                        studio.dialog_titles())
        studio.answer_dialog("alt+d")
        self.assertEqual(studio.wait_title(titled("b.c")), titled("b.c"))
        studio.click_editor()
        # Keys arrive in order: the letter typed after the Undos shows what they left.
        studio.keys("ctrl+z", "ctrl+z", "ctrl+z", "ctrl+End", "x")
        self.assertTrue(studio.wait_copy_text("int b;\n" * 3000 + "x"),
                        [c["text"][-40:] for c in studio.copies()])
        self.assertTrue(all(c["path"] == second for c in studio.copies()), studio.copies())
        # Without the letter the editor holds b.c's text exactly: nothing unsaved.
        studio.keys("BackSpace")
        self.assertEqual(studio.wait_title(titled("b.c")), titled("b.c"))
        self.assertEqual(read(second), b"int b;\n" * 3000)
        self.assertEqual(read(first), b"int a;\n")

    def test_a_file_that_cannot_be_opened_leaves_the_document_as_it_was(self):
        folder = self.folder()
        path = os.path.join(folder, "a.c")
        write(path, b"int a;\n")
        os.mkfifo(os.path.join(folder, "pipe.c"))
        studio = self.start()
        self.open_file(studio, path)
        studio.type_in_editor("int edit;")
        self.assertEqual(studio.wait_title(titled("a.c", True)), titled("a.c", True))
        for name in ("nosuch.c", "pipe.c"):
            with self.subTest(name):
                self.open_file(studio, os.path.join(folder, name), expect_question=True)
                time.sleep(1.5)
                self.assertEqual(studio.title(), titled("a.c", True))
                self.assertTrue(studio.wait_dialog(shown=False))
        studio.focus()
        studio.keys("ctrl+s")
        self.assertEqual(studio.wait_title(titled("a.c")), titled("a.c"))
        self.assertEqual(read(path), b"int a;\nint edit;")
        self.assertFalse(os.path.exists(os.path.join(folder, "nosuch.c")))

    def test_odd_file_names_open_with_their_text(self):
        folder = self.folder()
        for name in ("a%20b.c", "x%41.c"):
            with self.subTest(name):
                path = os.path.join(folder, name)
                write(path, f"// {name}\n".encode())
                studio = self.start()
                self.open_file(studio, path)
                studio.type_in_editor("int more;")
                # The unsaved text's copy: the file's text, then what was typed.
                self.assertTrue(studio.wait_copy_text(f"// {name}\nint more;"), studio.copies())
                self.assertEqual(studio.wait_title(titled(name, True)), titled(name, True))
                studio.keys("ctrl+s")
                self.assertEqual(studio.wait_title(titled(name)), titled(name))
                self.assertEqual(read(path), f"// {name}\nint more;".encode())
                studio.__exit__(None, None, None)

    def test_a_dropped_file_whose_name_is_not_utf8_opens_with_its_text_and_saves_there(self):
        folder = self.folder()
        path = os.path.join(folder.encode(), b"caf\xe9.c")
        write(path, b"// latin-1 name\n")
        studio = self.start()
        drop_file(self, self.display, DRAG_SOURCE, path)
        name = "caf\ufffd.c"
        self.assertEqual(studio.wait_title(titled(name)), titled(name))
        studio.type_in_editor("int more;")
        self.assertTrue(studio.wait_copy_text("// latin-1 name\nint more;"), studio.copies())
        self.assertEqual(studio.wait_title(titled(name, True)), titled(name, True))
        studio.keys("ctrl+s")
        self.assertEqual(studio.wait_title(titled(name)), titled(name))
        self.assertEqual(read(path), b"// latin-1 name\nint more;")

    def test_line_endings_and_byte_order_mark_are_kept(self):
        folder = self.folder()
        path = os.path.join(folder, "dos.c")
        write(path, b"\xef\xbb\xbfint a;\r\nint b;\r\n")
        studio = self.start()
        self.open_file(studio, path)
        studio.type_in_editor("int c;")
        self.assertEqual(studio.wait_title(titled("dos.c", True)), titled("dos.c", True))
        studio.keys("ctrl+s")
        self.assertEqual(studio.wait_title(titled("dos.c")), titled("dos.c"))
        self.assertEqual(read(path), b"\xef\xbb\xbfint a;\r\nint b;\r\nint c;")

    def test_saving_over_another_programs_change_asks_first(self):
        folder = self.folder()
        path = os.path.join(folder, "shared.c")
        write(path, b"int a;\n")
        studio = self.start()
        self.open_file(studio, path)
        studio.type_in_editor("int mine;")
        self.assertEqual(studio.wait_title(titled("shared.c", True)), titled("shared.c", True))
        write(path, b"int theirs;\n")
        studio.keys("ctrl+s")
        self.assertTrue(wait_for(lambda: studio.dialog_titles() == [""], 10),
                        studio.dialog_titles())
        studio.answer_dialog("Escape")  # Cancel
        self.assertTrue(studio.wait_dialog(shown=False))
        self.assertEqual(read(path), b"int theirs;\n")
        studio.focus()
        studio.keys("ctrl+s")
        self.assertTrue(wait_for(lambda: studio.dialog_titles() == [""], 10))
        studio.answer_dialog("alt+s")  # Save Anyway
        self.assertEqual(studio.wait_title(titled("shared.c")), titled("shared.c"))
        self.assertEqual(read(path), b"int a;\nint mine;")

    def test_a_killed_studios_copy_survives_a_studio_closed_at_once(self):
        home = tempfile.mkdtemp(prefix="jex-flow-home-")
        self.addCleanup(subprocess.run, ["rm", "-rf", home])
        first = self.start(home=home)
        first.type_in_editor("// typed before the kill")
        self.assertTrue(first.wait_copy_ending("// typed before the kill"), first.copies())
        first.process.kill()
        first.process.wait()

        # The next window is closed as soon as it appears, before its page can have reported.
        second = EarlyStudio(self.display, home=home)
        self.addCleanup(second.__exit__, None, None, None)
        second.__enter__()
        second.close_from_window_manager()
        self.assertEqual(second.wait_exit(20), 0)
        self.assertTrue(second.has_copy_ending("// typed before the kill"), second.copies())

        third = self.start(home=home)
        self.assertEqual(third.wait_title("\u2022 " + PRODUCT_TITLE), "\u2022 " + PRODUCT_TITLE)
        self.assertTrue(third.has_copy_ending("// typed before the kill"), third.copies())


if __name__ == "__main__":
    unittest.main()
