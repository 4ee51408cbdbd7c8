"""The editor's keys in the real window, pressed as real X key events: undo and redo, Clear
taken back by Undo, indentation while typing, and the way out of the editor with Escape, Tab.

GTK ignores synthetic events sent to one window, so the keys go through the X test extension
(xdotool without --window) to the window that has the input focus."""

import os
import subprocess
import unittest

from harness import StudioTestCase, wait_for


class EditorKeysTest(StudioTestCase):
    def xdotool(self, *args):
        env = dict(os.environ, DISPLAY=self.display.name)
        return subprocess.run(["xdotool", *args], env=env, check=True, capture_output=True,
                              text=True).stdout

    def keys(self, *names):
        self.xdotool("key", "--delay", "20", *names)

    def type_text(self, text):
        self.xdotool("type", "--delay", "20", text)

    def setUp(self):
        # The studio's visible window; its application also owns a hidden leader window.
        window = self.xdotool("search", "--onlyvisible", "--name", "JEX Studio").split()[0]
        self.xdotool("windowfocus", "--sync", window)

    def set_editor(self, text, start=None, end=None):
        """Puts `text` into the editor with the caret or selection given (default: at the end)
        and gives the editor the focus."""
        self.studio.execute("""
            const [text, start, end] = arguments;
            const editor = document.getElementById('code-input');
            editor.value = text;
            editor.focus();
            editor.setSelectionRange(start ?? text.length, end ?? start ?? text.length);
        """, text, start, end)

    def editor_text(self):
        return self.studio.execute("return document.getElementById('code-input').value")

    def focused(self):
        return self.studio.execute("return document.activeElement.id")

    def assert_editor_becomes(self, expected):
        wait_for(lambda: self.editor_text() == expected, 5)
        self.assertEqual(self.editor_text(), expected)

    def assert_focus_becomes(self, element_id):
        wait_for(lambda: self.focused() == element_id, 5)
        self.assertEqual(self.focused(), element_id)

    def test_ctrl_z_undoes_typing_and_shift_ctrl_z_and_ctrl_y_redo_it(self):
        self.set_editor("")
        self.type_text("int x;")
        self.assert_editor_becomes("int x;")
        self.keys("ctrl+z")
        self.assert_editor_becomes("")
        self.keys("shift+ctrl+z")
        self.assert_editor_becomes("int x;")
        self.keys("ctrl+z")
        self.assert_editor_becomes("")
        self.keys("ctrl+y")
        self.assert_editor_becomes("int x;")

    def test_undo_keys_leave_the_editor_alone_while_a_button_has_the_focus(self):
        self.set_editor("")
        self.type_text("int y;")
        self.assert_editor_becomes("int y;")
        self.keys("Escape", "Tab")
        self.assert_focus_becomes("encode-btn")
        self.keys("ctrl+z")
        # Keys arrive in order: once Shift+Tab has brought the focus back, Ctrl+Z has been
        # handled, with the button focused.
        self.keys("shift+Tab")
        self.assert_focus_becomes("code-input")
        self.assertEqual(self.editor_text(), "int y;")

    def test_clear_then_ctrl_z_brings_the_text_back_and_shift_ctrl_z_clears_again(self):
        source = "int main(void) {\n    return 0;\n}\n"
        self.set_editor(source)
        self.studio.click("#clear-code")
        self.assert_editor_becomes("")
        self.assertEqual(self.focused(), "code-input")
        self.keys("ctrl+z")
        self.assert_editor_becomes(source)
        self.keys("shift+ctrl+z")
        self.assert_editor_becomes("")

    def test_load_then_ctrl_z_returns_to_the_text_before_and_ctrl_y_loads_again(self):
        # The file dialog stands in for the user: the picker's click hands over the file. A short
        # and a long file, which go in through different editing commands.
        self.studio.execute("""
            window.realPickerClick = HTMLInputElement.prototype.click;
            HTMLInputElement.prototype.click = function () {
                const files = new DataTransfer();
                files.items.add(new File([window.fileToLoad], 'b.c'));
                this.files = files.files;
                this.dispatchEvent(new Event('change'));
            };
        """)
        self.addCleanup(self.studio.execute,
                        "HTMLInputElement.prototype.click = window.realPickerClick")
        for lines in (2, 40):
            with self.subTest(lines=lines):
                before = "int before;\n"
                loaded = "int a = 1 < 2 && 3 > 2;\n" * lines
                self.set_editor(before)
                self.studio.execute("window.fileToLoad = arguments[0]", loaded)
                self.studio.click("#load-file")
                self.assert_editor_becomes(loaded)
                self.assertEqual(self.studio.log_lines()[-1],
                                 [f"\U0001f4c2 Loaded: b.c ({len(loaded)} bytes)", "info"])
                self.keys("ctrl+z")
                self.assert_editor_becomes(before)
                self.keys("ctrl+y")
                self.assert_editor_becomes(loaded)

    def test_a_function_typed_line_by_line_comes_out_indented(self):
        self.set_editor("")
        lines = ["int main(void) {", "if (x) {", "return 1;", "}", "return 0;", "}"]
        for number, line in enumerate(lines, 1):
            self.type_text(line)
            if number < len(lines):
                self.keys("Return")
        self.assert_editor_becomes(
            "int main(void) {\n    if (x) {\n        return 1;\n    }\n    return 0;\n}")

    def test_tab_and_shift_tab_indent_and_unindent_each_as_one_undo_step(self):
        cases = [
            # (text, selection, key, text afterwards)
            ("ab", (2, 2), "Tab", "ab    "),
            ("a\nb", (0, 3), "Tab", "    a\n    b"),
            ("      a\n    b", (0, 13), "shift+Tab", "  a\nb"),
            # Many lines go in through another editing command than a few.
            ("x < y;\n" * 30, (0, 210), "Tab", "    x < y;\n" * 30),
            ("      x < y;\n" * 30, (0, 390), "shift+Tab", "  x < y;\n" * 30),
        ]
        for text, (start, end), key, expected in cases:
            with self.subTest(text=text, key=key):
                self.set_editor(text, start, end)
                self.keys(key)
                self.assert_editor_becomes(expected)
                self.assertEqual(self.focused(), "code-input")
                self.keys("ctrl+z")
                self.assert_editor_becomes(text)

    def test_escape_then_tab_moves_the_focus_on_and_back(self):
        self.set_editor("ab")
        self.keys("Escape", "Tab")
        self.assert_focus_becomes("encode-btn")
        self.keys("shift+Tab")
        self.assert_focus_becomes("code-input")
        # End puts the caret after the text, wherever coming back by keyboard put it.
        self.keys("End", "Tab")
        self.assert_editor_becomes("ab    ")
        self.assertEqual(self.focused(), "code-input")

    def test_the_caret_and_scroll_position_survive_a_round_trip_of_the_focus(self):
        source = "".join(f"int v{n} = {n};\n" for n in range(1, 301))
        caret = source.index("int v200 ") + 4
        self.set_editor(source, caret)
        self.studio.execute("document.getElementById('code-input').scrollTop = 3000")
        place = "const e = document.getElementById('code-input'); " \
                "return [e.selectionStart, e.selectionEnd, e.scrollTop];"
        before = self.studio.execute(place)
        self.keys("Escape", "Tab")
        self.assert_focus_becomes("encode-btn")
        self.keys("shift+Tab")
        self.assert_focus_becomes("code-input")
        wait_for(lambda: self.studio.execute(place) == before, 5)
        self.assertEqual(self.studio.execute(place), before)
        # Still the editor's keys: Tab indents at the caret that came back.
        self.keys("Tab")
        self.assert_editor_becomes(source[:caret] + "    " + source[caret:])

    def test_the_page_still_gets_ctrl_enter_and_ctrl_r_in_the_editor(self):
        cases = [("ctrl+Return", "\u26a1 Encoding..."), ("ctrl+r", "\u25b6 Running...")]
        for key, first_line in cases:
            with self.subTest(key=key):
                self.set_editor("int main(void) {")
                self.studio.execute("document.getElementById('output-content').replaceChildren()")
                self.keys(key)
                wait_for(lambda: self.studio.log_lines(), 5)
                self.assertEqual(self.studio.log_lines()[0], [first_line, "info"])
                self.assertEqual(self.editor_text(), "int main(void) {")


if __name__ == "__main__":
    unittest.main()
