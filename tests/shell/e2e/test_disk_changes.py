"""What the studio does when another program changes the open file, and when the page cannot
hand over the editor's text: the bar above the editor and Reload, a change reloaded at once
when nothing is unsaved, and Save with a stopped web process writing nothing."""

import os
import signal
import subprocess
import tempfile
import time
import unittest


from harness import EDITOR, Studio, wait_for, web_processes
from outside import PRODUCT_TITLE, OutsideStudio, OutsideTestCase, drop_file

DRAG_SOURCE = os.environ.get("JEX_DRAG_SOURCE", "")


def titled(name, modified=False):
    return ("\u2022 " if modified else "") + f"{name} \u2014 {PRODUCT_TITLE}"


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)


def read(path):
    with open(path, "rb") as source:
        return source.read()


class DiskChangeTest(OutsideTestCase):
    def folder(self):
        path = tempfile.mkdtemp(prefix="jex-disk-")
        self.addCleanup(subprocess.run, ["rm", "-rf", path])
        return path

    def start(self):
        studio = OutsideStudio(self.display)
        self.addCleanup(studio.__exit__, None, None, None)
        return studio.__enter__()

    def open_file(self, studio, path):
        studio.focus()
        studio.keys("ctrl+o")
        studio.choose_in_open_dialog(path)
        name = os.path.basename(path)
        self.assertEqual(studio.wait_title(titled(name)), titled(name))

    def test_an_unchanged_document_takes_the_files_new_text_at_once(self):
        path = os.path.join(self.folder(), "a.c")
        write(path, b"int a;\n")
        studio = self.start()
        self.open_file(studio, path)
        write(path, b"int theirs;\n")
        self.assertTrue(studio.wait_copy_text("int theirs;\n"), studio.copies())
        self.assertEqual(studio.title(), titled("a.c"))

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

    def test_an_outside_rewrite_shows_the_bar_and_reload_puts_the_new_text_in_fresh(self):
        folder = tempfile.mkdtemp(prefix="jex-reload-")
        self.addCleanup(subprocess.run, ["rm", "-rf", folder])
        path = os.path.join(folder, "a.c")
        write(path, b"int a;\n")
        studio = Studio(self.display).__enter__()
        self.addCleanup(studio.__exit__, None, None, None)
        editor_text = lambda: studio.execute("return document.getElementById('code-input').value")
        drop_file(self, self.display, DRAG_SOURCE, path)
        self.assertTrue(wait_for(lambda: editor_text() == "int a;\n", 20), editor_text())

        studio.select_in_editor(len("int a;\n"))
        studio.find(EDITOR).send_keys("int mine;")
        time.sleep(1.5)  # the page reports typing once it pauses for half a second
        write(path, b"int theirs;\n")
        bar_text = lambda: studio.execute(
            "const bar = document.querySelector('.disk-bar');"
            "return bar && !bar.hidden ? bar.querySelector('.disk-bar-text').textContent : null")
        self.assertEqual(wait_for(bar_text, 10), "\u201ca.c\u201d changed on disk.")
        self.assertEqual(editor_text(), "int a;\nint mine;")

        studio.click(".disk-bar button[data-choice='reload']")
        self.assertTrue(wait_for(lambda: editor_text() == "int theirs;\n", 10), editor_text())
        self.assertIsNone(bar_text())
        # A fresh document: Undo does not bring the old text back.
        studio.click(EDITOR)
        studio.press("ctrl+z")
        # Keys arrive in order: once the letter shows, the Ctrl+Z before it was handled.
        studio.press("ctrl+End", "x")
        self.assertTrue(wait_for(lambda: editor_text() == "int theirs;\nx", 5), editor_text())
        log = [line for line, _ in studio.log_lines()]
        self.assertIn("\U0001F504 Reloaded \u201ca.c\u201d from disk", log)


if __name__ == "__main__":
    unittest.main()
