"""What the studio does when another program changes the open file, and when the page cannot
hand over the editor's text: the bar above the editor and Reload, a change reloaded at once
when nothing is unsaved, and Save with a stopped web process writing nothing."""

import os
import signal
import subprocess
import unittest

from harness import (EDITOR, Studio, dialogs, focus_dialog, press_keys, read, titled, wait_for,
                     web_processes, write)
from outside import OutsideTestCase, drop_file

DRAG_SOURCE = os.environ.get("JEX_DRAG_SOURCE", "")


class DiskChangeTest(OutsideTestCase):
    def test_a_file_replaced_by_a_folder_or_a_pipe_makes_the_document_unsaved(self):
        for replace in (os.mkdir, os.mkfifo):
            with self.subTest(replace.__name__):
                path = os.path.join(self.folder(), "a.c")
                write(path, b"int a;\n")
                studio = self.start()
                self.open_file(studio, path)
                os.remove(path)
                replace(path)
                self.assertEqual(studio.wait_title(titled("a.c", True)), titled("a.c", True))
                self.assertTrue(studio.wait_copy_text("int a;\n"), studio.copies())
                studio.focus()
                studio.keys("ctrl+w")
                self.assertTrue(studio.wait_dialog(), "closing asks")
                studio.answer_dialog("Escape")
                self.assertTrue(studio.wait_dialog(shown=False))
                self.assertIsNone(studio.process.poll())
                self.assertTrue(any(c["text"] == "int a;\n" for c in studio.copies()))
                studio.__exit__(None, None, None)

    def test_save_with_a_stopped_page_writes_nothing_and_keeps_the_studio_and_the_copy(self):
        path = os.path.join(self.folder(), "a.c")
        write(path, b"int a;\n")
        studio = self.start()
        self.open_file(studio, path)
        studio.type_in_editor("int typed;")
        self.assertTrue(studio.wait_copy_text("int a;\nint typed;"), studio.copies())
        stopped = web_processes(studio.process.pid)
        self.assertTrue(stopped)
        for pid in stopped:
            os.kill(pid, signal.SIGSTOP)
        try:
            studio.focus()
            studio.keys("ctrl+w")
            # The question comes once the page has had its time to answer.
            self.assertTrue(studio.wait_dialog(timeout=15))
            studio.answer_dialog("alt+s")  # Save
            # The editor could not be read: an error, nothing written, still running.
            self.assertTrue(wait_for(lambda: studio.dialog_titles() == [""], 15),
                            studio.dialog_titles())
            self.assertEqual(read(path), b"int a;\n")
            self.assertIsNone(studio.process.poll())
            self.assertEqual(studio.title(), titled("a.c", True))
            self.assertTrue(any(c["text"] == "int a;\nint typed;" for c in studio.copies()))
            studio.answer_dialog("Return")
            self.assertTrue(studio.wait_dialog(shown=False))
        finally:
            for pid in stopped:
                os.kill(pid, signal.SIGCONT)
        # The page answers again: Save writes.
        studio.focus()
        studio.keys("ctrl+s")
        self.assertEqual(studio.wait_title(titled("a.c")), titled("a.c"))
        self.assertEqual(read(path), b"int a;\nint typed;")


class ReloadTest(OutsideTestCase):
    """Under WebDriver, to see the bar and the editor."""

    def driven_with(self, text):
        path = os.path.join(self.folder(), "a.c")
        write(path, text)
        studio = Studio(self.display).__enter__()
        self.addCleanup(studio.__exit__, None, None, None)
        drop_file(self, self.display, DRAG_SOURCE, path)
        expected = text.decode()
        self.assertTrue(wait_for(lambda: studio.editor_text() == expected, 20),
                        studio.editor_text())
        return studio, path

    # Another program writes the file while the user types (from the first letter on, again and
    # again, so that the studio's look at the file falls before the page's first report of the
    # typing): the editor, asked at that moment, holds unsaved text, so nothing is reloaded over
    # it.
    def test_what_is_being_typed_when_another_program_writes_is_kept(self):
        studio, path = self.driven_with(b"int a;\n")
        studio.select_in_editor(len("int a;\n"))
        typed = "int mine_typed_by_the_user_now;"
        env = dict(os.environ, DISPLAY=self.display.name)
        typing = subprocess.Popen(["xdotool", "type", "--delay", "40", typed], env=env)
        self.addCleanup(typing.wait)
        self.assertTrue(wait_for(lambda: len(studio.editor_text()) > len("int a;\n"), 10),
                        studio.editor_text())
        writes = 0
        while typing.poll() is None:
            writes += 1
            write(path, b"int theirs;\n" if writes % 2 else b"int theirs_too;\n")
            wait_for(lambda: False, 0.1)
        write(path, b"int theirs;\n")
        self.assertTrue(wait_for(lambda: studio.editor_text() == "int a;\n" + typed, 10),
                        studio.editor_text())
        bar = lambda: studio.execute(
            "const bar = document.querySelector('.disk-bar');"
            "return bar && !bar.hidden ? bar.querySelector('.disk-bar-text').textContent : null")
        self.assertEqual(wait_for(bar, 10), "\u201ca.c\u201d changed on disk.")
        self.assertEqual(studio.editor_text(), "int a;\n" + typed)
        self.assertEqual(read(path), b"int theirs;\n")

    def bar_text(self, studio):
        return studio.execute(
            "const bar = document.querySelector('.disk-bar');"
            "return bar && !bar.hidden ? bar.querySelector('.disk-bar-text').textContent : null")

    def test_keep_mine_keeps_the_text_and_save_then_asks(self):
        studio, path = self.driven_with(b"int a;\n")
        studio.select_in_editor(len("int a;\n"))
        studio.find(EDITOR).send_keys("int mine;")
        write(path, b"int theirs;\n")
        self.assertEqual(wait_for(lambda: self.bar_text(studio), 10),
                         "\u201ca.c\u201d changed on disk.")
        studio.click(".disk-bar button[data-choice='keep']")
        self.assertTrue(wait_for(lambda: self.bar_text(studio) is None, 5))
        self.assertEqual(studio.editor_text(), "int a;\nint mine;")
        window = studio._window()
        studio.press("ctrl+s")
        self.assertTrue(wait_for(lambda: dialogs(self.display, window), 10), "Save did not ask")
        focus_dialog(self.display, window)
        press_keys(self.display, "Escape")  # Cancel
        self.assertTrue(wait_for(lambda: not dialogs(self.display, window), 10))
        self.assertEqual(read(path), b"int theirs;\n")
        self.assertEqual(studio.title(), titled("a.c", True))

    def test_the_deleted_files_bar_saves_it_again_or_goes(self):
        studio, path = self.driven_with(b"int a;\n")
        deleted = "\u201ca.c\u201d was deleted on disk."
        os.remove(path)
        self.assertEqual(wait_for(lambda: self.bar_text(studio), 10), deleted)
        self.assertEqual(wait_for(lambda: studio.title() == titled("a.c", True), 5) and
                         studio.title(), titled("a.c", True))
        studio.click(".disk-bar button[data-choice='save']")
        self.assertTrue(wait_for(lambda: os.path.exists(path), 10), "not saved again")
        self.assertEqual(read(path), b"int a;\n")
        self.assertEqual(wait_for(lambda: studio.title() == titled("a.c"), 5) and
                         studio.title(), titled("a.c"))
        self.assertIsNone(self.bar_text(studio))

        os.remove(path)
        self.assertEqual(wait_for(lambda: self.bar_text(studio), 10), deleted)
        studio.click(".disk-bar button[data-choice='close']")
        self.assertTrue(wait_for(lambda: self.bar_text(studio) is None, 5))
        self.assertEqual(studio.title(), titled("a.c", True), "the text is still nowhere else")
        self.assertFalse(os.path.exists(path))

    def test_an_unchanged_document_takes_the_files_new_text_at_once(self):
        studio, path = self.driven_with(b"int a;\n")
        write(path, b"int theirs;\n")
        self.assertTrue(wait_for(lambda: studio.editor_text() == "int theirs;\n", 10),
                        studio.editor_text())
        self.assertEqual(studio.title(), titled("a.c"))

    # With nothing unsaved, another program's change comes in at once, where the user was.
    def test_an_automatic_reload_keeps_the_users_place_and_can_be_undone(self):
        lines = "".join(f"int line{n};\n" for n in range(1, 201))
        studio, path = self.driven_with(lines.encode())
        studio.select_in_editor(lines.index("int line150;"))
        place = studio.editor_scroll()
        line = studio.caret_line_number()
        changed = lines.replace("int line1;", "int theirs;")
        write(path, changed.encode())
        self.assertTrue(wait_for(lambda: studio.editor_text() == changed, 10),
                        studio.editor_text()[:40])
        self.assertEqual(studio.caret_line_number(), line)
        top, left = studio.editor_scroll()
        self.assertLessEqual(abs(top - place[0]), 4, (place, top))  # the same line at the top
        self.assertEqual(left, place[1])
        self.assertIn("\U0001F504 \u201ca.c\u201d changed on disk and was reloaded "
                      "(it had no unsaved changes)", [text for text, _ in studio.log_lines()])
        self.assertEqual(studio.title(), titled("a.c"))
        studio.press("ctrl+z")
        self.assertTrue(wait_for(lambda: studio.editor_text() == lines, 5),
                        studio.editor_text()[:40])
        self.assertEqual(wait_for(lambda: studio.title() == titled("a.c", True), 10) and
                         studio.title(), titled("a.c", True))

    def test_an_outside_rewrite_shows_the_bar_and_reload_puts_the_new_text_in_fresh(self):
        path = os.path.join(self.folder(), "a.c")
        write(path, b"int a;\n")
        studio = Studio(self.display).__enter__()
        self.addCleanup(studio.__exit__, None, None, None)
        editor_text = lambda: studio.execute("return document.getElementById('code-input').value")
        drop_file(self, self.display, DRAG_SOURCE, path)
        self.assertTrue(wait_for(lambda: editor_text() == "int a;\n", 20), editor_text())

        studio.select_in_editor(len("int a;\n"))
        studio.find(EDITOR).send_keys("int mine;")
        # At once: the studio asks the editor before it reloads, whether it reported or not.
        write(path, b"int theirs;\n")
        bar_text = lambda: studio.execute(
            "const bar = document.querySelector('.disk-bar');"
            "return bar && !bar.hidden ? bar.querySelector('.disk-bar-text').textContent : null")
        self.assertEqual(wait_for(bar_text, 10), "\u201ca.c\u201d changed on disk.")
        self.assertEqual(editor_text(), "int a;\nint mine;")

        studio.click(".disk-bar button[data-choice='reload']")
        self.assertTrue(wait_for(lambda: editor_text() == "int theirs;\n", 10), editor_text())
        self.assertIsNone(bar_text())
        log = [line for line, _ in studio.log_lines()]
        self.assertIn("\U0001F504 Reloaded \u201ca.c\u201d from disk", log)
        # One undoable step: Undo brings the text from before the reload back, unsaved.
        studio.click(EDITOR)
        studio.press("ctrl+z")
        self.assertTrue(wait_for(lambda: editor_text() == "int a;\nint mine;", 5), editor_text())
        self.assertEqual(wait_for(lambda: studio.title() == titled("a.c", True), 10) and
                         studio.title(), titled("a.c", True),
                         "the text before the reload is unsaved again")


if __name__ == "__main__":
    unittest.main()
