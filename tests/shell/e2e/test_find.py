"""Find and go to line in the real window, with real X key events: the keys reach the editor's
find bar through the Edit menu's accelerators, and Enter and Escape through the page."""

import os
import subprocess
import unittest

from harness import StudioTestCase, wait_for


class FindTest(StudioTestCase):
    def xdotool(self, *args):
        env = dict(os.environ, DISPLAY=self.display.name)
        return subprocess.run(["xdotool", *args], env=env, check=True, capture_output=True,
                              text=True).stdout

    def keys(self, *names):
        self.xdotool("key", "--delay", "30", *names)

    def setUp(self):
        window = self.xdotool("search", "--onlyvisible", "--name", "JEX Studio").split()[0]
        self.xdotool("windowfocus", "--sync", window)

    def set_editor(self, text):
        """Puts `text` into the editor, as a whole-text write does, with the caret at the start."""
        self.studio.execute("""
            const editor = document.getElementById('code-input');
            editor.value = arguments[0];
            editor.dispatchEvent(new Event('input', { bubbles: true }));
            editor.focus();
            editor.setSelectionRange(0, 0);
        """, text)

    def editor_state(self):
        return self.studio.execute("""
            const editor = document.getElementById('code-input');
            return [document.activeElement === editor, editor.selectionStart, editor.selectionEnd];
        """)

    def focused_class(self):
        return self.studio.execute("return document.activeElement.className")

    def test_ctrl_f_a_word_enter_escape_leaves_the_second_match_selected(self):
        source = "int total = 0;\nint count;\ntotal += count;\nreturn total;\n"
        self.set_editor(source)
        self.keys("ctrl+f")
        wait_for(lambda: self.focused_class() == "find-field", 5)
        self.assertEqual(self.focused_class(), "find-field")
        self.xdotool("type", "--delay", "30", "total")
        wait_for(lambda: self.studio.execute(
            "return document.querySelector('.find-count').textContent") == "1 of 3", 5)
        self.keys("Return")
        wait_for(lambda: self.studio.execute(
            "return document.querySelector('.find-count').textContent") == "2 of 3", 5)
        self.keys("Escape")
        second = source.index("total", source.index("total") + 1)
        wait_for(lambda: self.editor_state()[0], 5)
        self.assertEqual(self.editor_state(), [True, second, second + len("total")])
        self.assertTrue(self.studio.execute("return document.querySelector('.find-bar').hidden"))

    def test_ctrl_g_puts_the_caret_at_the_start_of_the_line_asked_for(self):
        source = "".join(f"int v{n} = {n};\n" for n in range(1, 401))
        self.set_editor(source)
        self.keys("ctrl+g")
        wait_for(lambda: self.focused_class() == "line-field", 5)
        self.xdotool("type", "--delay", "30", "250")
        self.keys("Return")
        start = source.index("int v250 ")
        wait_for(lambda: self.editor_state() == [True, start, start], 5)
        self.assertEqual(self.editor_state(), [True, start, start])
        # Brought into view.
        top, height = self.studio.execute("""
            const editor = document.getElementById('code-input');
            return [editor.scrollTop, editor.clientHeight];""")
        pitch = self.studio.execute(
            "return parseFloat(getComputedStyle(document.getElementById('code-input')).lineHeight)")
        self.assertLess(top, 249 * pitch)
        self.assertGreater(top + height, 250 * pitch)


if __name__ == "__main__":
    unittest.main()
