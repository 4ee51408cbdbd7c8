"""Line numbers and compiler locations in the real window, with the sample workspace's encoder
and the system compiler."""

import os
import re
import shutil
import tempfile
import unittest

from harness import Studio, StudioTestCase, wait_for

DEMO = os.path.join(os.path.dirname(__file__), "..", "..", "..", "demo")

# Line 4 lacks its semicolon: the compiler names line 5, where it finds the next statement.
# Comment lines after it make the editor scroll, which tells the layout's own line pitch.
BROKEN = """#include <stdio.h>

int main(void) {
    int x = 1
    return x;
}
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

    def numbers(self):
        return self.studio.execute(
            "return document.querySelector('.line-numbers-lines').textContent.split('\\n');")

    def set_source(self, source):
        self.studio.execute(
            "const editor = document.getElementById('code-input');"
            "editor.value = arguments[0];"
            "editor.dispatchEvent(new Event('input'));", source)

    def test_every_line_is_numbered(self):
        count = self.studio.execute(
            "return document.getElementById('code-input').value.split('\\n').length")
        self.assertTrue(wait_for(lambda: self.numbers() == [str(n) for n in range(1, count + 1)], 5),
                        self.numbers())
        self.studio.click("#clear-code")
        self.assertTrue(wait_for(lambda: self.numbers() == ["1"], 5), self.numbers())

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
        caret = self.studio.execute(
            "const editor = document.getElementById('code-input');"
            "const before = editor.value.slice(0, editor.selectionStart).split('\\n');"
            "return [document.activeElement === editor, before.length,"
            " before[before.length - 1].length + 1];")
        self.assertEqual(caret, [True, line, column])
        marked = self.studio.execute(
            "return [...document.querySelectorAll('.line-numbers-lines > .mark-error')]"
            ".map((n) => [n.textContent, n.title]);")
        self.assertEqual([number for number, _ in marked], [str(line)])
        self.assertIn("error: ", marked[0][1])

        # The caret's number is highlighted and stands beside its line (from the next frame on).
        where = lambda: self.studio.execute(
            "const editor = document.getElementById('code-input');"
            "const number = document.querySelector('.line-numbers > .current');"
            "if (!number) return null;"
            "const box = number.getBoundingClientRect();"
            "const pitch = (editor.scrollHeight - 32) / editor.value.split('\\n').length;"
            "const middle = editor.getBoundingClientRect().top + 16"
            " + (arguments[0] - 0.5) * pitch - editor.scrollTop;"
            "return [number.textContent, Math.abs(box.top + box.height / 2 - middle) < 1];",
            line)
        wait_for(lambda: where() == [str(line), True], 5)
        self.assertEqual(where(), [str(line), True])


if __name__ == "__main__":
    unittest.main()
