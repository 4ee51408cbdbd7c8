"""Line numbers and compiler locations in the real window, with the sample workspace's encoder
and the system compiler."""

import os
import re
import shutil
import tempfile
import unittest

from selenium.webdriver.common.action_chains import ActionChains

from harness import Studio, StudioTestCase, wait_for

DEMO = os.path.join(os.path.dirname(__file__), "..", "..", "..", "demo")

# Line 4 lacks its semicolon: the compiler names line 5, where it finds the next statement; line 8
# uses a name never declared. Comment lines after them make the editor scroll.
BROKEN = """#include <stdio.h>

int main(void) {
    int x = 1
    return x;
}

int f(void) { return missing; }
""" + "\n".join(f"// {n}" for n in range(80))


class DiagnosticsTest(StudioTestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace = tempfile.mkdtemp(prefix="jex-diagnostics-")
        shutil.copytree(DEMO, cls.workspace, dirs_exist_ok=True)
        cls.scratch_dir = os.path.join(cls.workspace, "scratch")
        os.mkdir(cls.scratch_dir)
        super().setUpClass()

    @classmethod
    def make_studio(cls, display):
        return Studio(display, workdir=cls.workspace, env={"TMPDIR": cls.scratch_dir})

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.workspace, ignore_errors=True)

    def set_source(self, source):
        self.studio.execute(
            "const editor = document.getElementById('code-input');"
            "editor.value = arguments[0];"
            "editor.dispatchEvent(new Event('input'));", source)

    def caret(self):
        """[whether the editor has the focus, line, column] of the selection's start."""
        selection = self.studio.editor_selection()
        if selection is None:
            return [self.studio.editor_has_focus(), None, None]
        before = self.studio.editor_text()[:selection[0]].split("\n")
        return [self.studio.editor_has_focus(), len(before), len(before[-1]) + 1]

    def test_every_line_is_numbered(self):
        source = "".join(f"int v{n};\n" for n in range(1, 201))
        self.studio.set_editor_text(source)
        count = source.count("\n") + 1
        top = self.studio.gutter_numbers()
        self.assertEqual(top, list(range(1, len(top) + 1)))
        self.studio.scroll_editor(10 ** 6)
        self.assertTrue(wait_for(lambda: max(filter(None, self.studio.gutter_numbers())) == count,
                                 5), self.studio.gutter_numbers())
        self.studio.click("#clear-code")
        self.assertTrue(wait_for(lambda: self.studio.gutter_numbers() == [1], 5),
                        self.studio.gutter_numbers())

    def test_a_failed_encode_leads_to_the_line_the_compiler_named(self):
        self.set_source(BROKEN)
        self.studio.click("#encode-btn")
        status = lambda: self.studio.execute(
            "return document.getElementById('status-text').textContent")
        self.assertTrue(wait_for(lambda: status() in ("Complete", "Failed"), 60))
        self.assertEqual(status(), "Failed", self.studio.log_lines())

        links = self.studio.execute(
            "return [...document.querySelectorAll('#output-content a.diagnostic-link')]"
            ".map((link) => link.textContent);")
        self.assertTrue(links, self.studio.log_lines())
        named = re.search(r"jex_gui_input\.c:(\d+):(\d+)$", links[0])
        self.assertIsNotNone(named, links)
        line, column = int(named.group(1)), int(named.group(2))
        self.assertEqual(line, 5)
        # The log line still reads exactly as the host sent it.
        errors = [text for text, kind in self.studio.log_lines() if kind == "error"]
        self.assertEqual(len(errors), 1)
        self.assertIn(links[0] + ": error: ", errors[0])

        self.studio.click("#output-content a.diagnostic-link")
        wait_for(lambda: self.caret() == [True, line, column], 5)
        self.assertEqual(self.caret(), [True, line, column])
        self.assertEqual(self.studio.lint_marks(), [[line, "error"], [8, "error"]])
        # The caret's line is marked in the gutter, beside its line.
        self.assertEqual(self.studio.caret_line_number(), line)

        # Both are drawn in the studio's own engine, under its content security policy: the
        # place underlined in red, the mark a red dot (no image the policy would block).
        drawn = self.studio.execute(
            "const place = getComputedStyle(document.querySelector('.cm-lintRange-error'));"
            "const mark = getComputedStyle(document.querySelector('.cm-lint-marker-error'));"
            "return [place.textDecorationLine, place.textDecorationStyle,"
            " place.textDecorationColor, mark.content, mark.backgroundColor];")
        self.assertEqual(drawn, ["underline", "wavy", "rgb(248, 81, 73)", "normal",
                                 "rgb(248, 81, 73)"])

        # The message shows on hovering the underlined place.
        underline = self.studio.find(".cm-lintRange-error")
        ActionChains(self.studio.driver).move_to_element(underline).perform()
        tooltip = lambda: self.studio.execute(
            "const tip = document.querySelector('.cm-tooltip-lint');"
            "return tip && tip.textContent;")
        self.assertTrue(wait_for(lambda: tooltip() and "error: " in tooltip(), 5), tooltip())

        # F8 and Shift+F8 go from one diagnostic to the next and back, with real keys.
        self.focus_window()
        missing = BROKEN.split("\n")[7].index("missing") + 1
        self.keys("ctrl+Home")
        steps = [("F8", [line, column]), ("F8", [8, missing]), ("shift+F8", [line, column])]
        for key, place in steps:
            with self.subTest(key=key):
                self.keys(key)
                wait_for(lambda: self.caret() == [True, *place], 5)
                self.assertEqual(self.caret(), [True, *place])


if __name__ == "__main__":
    unittest.main()
