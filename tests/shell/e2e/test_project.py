"""A project of the user's own, opened from the command line: its headers found when it is
encoded, every diagnostic and warning named after the file, an unusable temporary folder named in
the log. The real window, the sample workspace's stand-in encoder and the system compiler."""

import os
import shutil
import tempfile
import unittest

from harness import Display, Studio, type_keys, wait_for, xdotool

DEMO_ENCODER = os.path.join(os.path.dirname(__file__), "..", "..", "..", "demo", "Desktop")

UTIL = "static inline int twice(int x) { return 2 * x; }\n"
MAIN = '#include "util.h"\n\nint main(void) {\n    return twice(21) - 42;\n}\n'
# Line 4 uses a name never declared: the compiler names main.c:4:12.
BROKEN = '#include "util.h"\n\nint main(void) {\n    return missing;\n}\n'
# Line 4 starts a pointer with an integer: a warning, and the source still builds.
WARNED = '#include "util.h"\n\nint main(void) {\n    char *p = 42;\n    return twice(p != 0);\n}\n'
LINK_TEXTS = ("return [...document.querySelectorAll('#output-content a.diagnostic-link')]"
              ".map((link) => link.textContent);")


class ProjectTestCase(unittest.TestCase):
    """A workspace with the stand-in encoder (no dashboard tools), a private temporary folder,
    and a project folder holding main.c beside util.h."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="jex-project-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.workspace = os.path.join(self.root, "workspace")
        shutil.copytree(DEMO_ENCODER, os.path.join(self.workspace, "Desktop"))
        self.tmp = os.path.join(self.root, "tmp")
        os.mkdir(self.tmp)
        self.project = os.path.join(self.root, "my project")
        os.mkdir(self.project)
        self.write("util.h", UTIL)
        self.main = self.write("main.c", MAIN)
        self.display = Display().__enter__()
        self.addCleanup(self.display.__exit__, None, None, None)

    def write(self, name, text):
        path = os.path.join(self.project, name)
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
        return path

    def start(self, *args, tmpdir=None):
        studio = Studio(self.display, workdir=self.workspace, args=args,
                        env={"TMPDIR": tmpdir or self.tmp})
        studio.__enter__()
        self.addCleanup(studio.__exit__, None, None, None)
        return studio

    def status(self, studio):
        return studio.execute("return document.getElementById('status-text').textContent")

    def encode(self, studio):
        """Clicks Encode and waits for its end; the status it ended with."""
        studio.execute("document.getElementById('status-text').textContent = '';")
        studio.click("#encode-btn")
        self.assertTrue(wait_for(lambda: self.status(studio) in ("Complete", "Failed"), 60),
                        studio.log_lines())
        return self.status(studio)

    def texts(self, studio):
        return [text for text, _ in studio.log_lines()]


class OpenedFromTheCommandLine(ProjectTestCase):
    def test_the_file_opens_and_encodes_with_its_own_headers_and_names(self):
        studio = self.start(self.main)
        self.assertTrue(wait_for(lambda: studio.editor_text() == MAIN, 20), studio.editor_text())
        self.assertIn(f"📂 Loaded: main.c ({len(MAIN)} bytes)", self.texts(studio))

        # util.h beside the file is found, although the encoder reads a copy elsewhere.
        self.assertEqual(self.encode(studio), "Complete", studio.log_lines())
        self.assertIn("\n  Functions: 1", self.texts(studio))
        self.assertFalse([text for text in self.texts(studio) if "⚠" in text])

        # A failure's locations read as the file's name and still lead to the place.
        studio.set_editor_text(BROKEN)
        self.assertEqual(self.encode(studio), "Failed")
        links = studio.execute(LINK_TEXTS)
        self.assertTrue(links and links[0].startswith("main.c:4:"), links)
        error = next(text for text, kind in studio.log_lines() if kind == "error")
        self.assertNotIn("jex_gui_input.c", error)
        tooltip = studio.execute("return document.querySelector('#output-content .error').title")
        self.assertIn(os.path.join(self.tmp, "jex-studio-"), tooltip)
        self.assertIn("jex_gui_input.c:4:", tooltip)
        studio.click("#output-content a.diagnostic-link")
        column = int(links[0].split(":")[2])
        offset = BROKEN.index("    return missing") + column - 1
        self.assertTrue(wait_for(lambda: studio.editor_selection() == [offset, offset], 5),
                        studio.editor_selection())
        self.assertIn([4, "error"], studio.lint_marks())

        # A success with warnings shows them, named after the file and underlined in amber.
        studio.set_editor_text(WARNED)
        self.assertEqual(self.encode(studio), "Complete", studio.log_lines())
        lines = studio.log_lines()
        heading = [text for text, kind in lines if text.startswith("\n⚠ ") and kind == "warn"]
        self.assertEqual(heading, ["\n⚠ 1 warning"], lines)
        self.assertTrue(any(link.startswith("main.c:4:") for link in studio.execute(LINK_TEXTS)))
        self.assertTrue(wait_for(lambda: [4, "warning"] in studio.lint_marks(), 5),
                        studio.lint_marks())

        # A clean encode after it shows exactly the summary: no warnings, no marks.
        studio.set_editor_text(MAIN)
        self.assertEqual(self.encode(studio), "Complete")
        self.assertFalse([text for text in self.texts(studio) if "⚠" in text])
        self.assertEqual(studio.lint_marks(), [])

    def test_a_missing_file_and_a_second_one_are_named_in_the_log(self):
        missing = os.path.join(self.project, "gone.c")
        studio = self.start(missing, self.main)
        wanted = lambda: [text for text in self.texts(studio) if "gone.c" in text or
                          "main.c" in text]
        self.assertTrue(wait_for(lambda: len(wanted()) >= 2, 20), studio.log_lines())
        lines = wanted()
        self.assertTrue(any("main.c" in text and "only one file" in text.lower()
                            for text in lines), lines)
        self.assertTrue(any("gone.c" in text and "No such file or directory" in text
                            for text in lines), lines)
        # The studio started as usual, with its start text.
        self.assertIn("fibonacci", studio.editor_text())


class RealKeys(ProjectTestCase):
    """Keys as the user presses them, through the window's input: Encode with Ctrl+Enter, a
    diagnostic link reached with Tab and taken with Enter, and Watch following what is typed."""

    def focused(self, studio):
        return studio.execute("const active = document.activeElement;"
                              "return active.closest('.cm-content') ? 'editor'"
                              " : active.className || active.id;")

    def test_warnings_a_link_taken_with_the_keyboard_and_watch_following_typing(self):
        studio = self.start(self.main)
        self.assertTrue(wait_for(lambda: studio.editor_text() == MAIN, 20), studio.editor_text())
        studio.set_editor_text(WARNED)
        xdotool(self.display, "windowfocus", "--sync", studio._window(), check=True)
        studio.execute("document.getElementById('status-text').textContent = '';")
        studio.press("ctrl+Return")
        self.assertTrue(wait_for(lambda: self.status(studio) in ("Complete", "Failed"), 60),
                        studio.log_lines())
        self.assertEqual(self.status(studio), "Complete", studio.log_lines())

        # Succeeded with a warning: its heading, and the place underlined in amber.
        heading = [text for text, kind in studio.log_lines() if text.startswith("\n⚠ ")]
        self.assertEqual(heading, ["\n⚠ 1 warning"], studio.log_lines())
        self.assertTrue(wait_for(lambda: studio.lint_marks() == [[4, "warning"]], 5),
                        studio.lint_marks())
        underline = studio.execute(
            "const place = getComputedStyle(document.querySelector('.cm-lintRange-warning'));"
            "return [place.textDecorationLine, place.textDecorationStyle,"
            " place.textDecorationColor];")
        self.assertEqual(underline, ["underline", "wavy", "rgb(210, 153, 29)"])

        # Out of the editor and on with Tab until the warning's link has the focus; Enter
        # there puts the caret where the compiler pointed, in the editor.
        links = studio.execute(LINK_TEXTS)
        self.assertTrue(links and links[0].startswith("main.c:4:"), links)
        column = int(links[0].split(":")[2])
        studio.press("Escape")
        for _ in range(30):
            if self.focused(studio) == "diagnostic-link":
                break
            before = studio.execute("return document.activeElement")
            studio.press("Tab")
            wait_for(lambda: studio.execute("return document.activeElement") != before, 5)
        self.assertEqual(self.focused(studio), "diagnostic-link")
        studio.press("Return")
        offset = WARNED.index("    char *p") + column - 1
        self.assertTrue(wait_for(lambda: studio.editor_selection() == [offset, offset], 5),
                        studio.editor_selection())
        self.assertEqual(self.focused(studio), "editor")

        # Watch on: what is typed is encoded without Encode being pressed, and the figures
        # follow it.
        studio.click("#watch-toggle")
        self.assertTrue(wait_for(lambda: "👁 Watch mode active — auto-recompiling on change..."
                                 in self.texts(studio), 5), studio.log_lines())
        studio.select_in_editor(len(WARNED))
        xdotool(self.display, "windowfocus", "--sync", studio._window(), check=True)
        type_keys(self.display, "int g(void) { return 1; }")
        typed = WARNED + "int g(void) { return 1; }"
        self.assertTrue(wait_for(lambda: studio.editor_text() == typed, 10), studio.editor_text())
        self.assertTrue(wait_for(lambda: "\n  Functions: 2" in self.texts(studio), 60),
                        studio.log_lines())
        studio.click("#watch-toggle")
        self.assertTrue(wait_for(lambda: "Watch mode stopped." in self.texts(studio), 5),
                        studio.log_lines())


class UnusableTemporaryFolder(ProjectTestCase):
    def test_the_answer_is_the_bare_reason_and_the_log_names_the_folder_once(self):
        gone = os.path.join(self.root, "no-such-tmp")
        studio = self.start(tmpdir=gone)
        reason = "No such file or directory (os error 2)"
        notice = f"⚠ The temporary folder {gone} cannot be used: {reason}"
        self.assertEqual(self.encode(studio), "Failed")
        self.assertEqual(studio.log_lines(), [["⚡ Encoding...", "info"],
                                              ["Error: " + reason, "error"], [notice, "warn"]])
        # The same cause again: the answer alone.
        self.assertEqual(self.encode(studio), "Failed")
        self.assertEqual(studio.log_lines(), [["⚡ Encoding...", "info"],
                                              ["Error: " + reason, "error"]])
        # A caller of the command gets the system's text alone.
        answer = studio.execute_async(
            "window.hostBridge.invoke('transpile_code', {input: 'int x;'})"
            ".then((text) => done(['ok', text]), (text) => done(['error', text]));")
        self.assertEqual(answer, ["error", reason])

if __name__ == "__main__":
    unittest.main()
