"""Keys that reach the editor after a click elsewhere on the page act as they do with the
editor focused by the keyboard, and a middle click pastes the primary selection where it is.
Real X key and mouse events into the real window."""

import unittest

from harness import StudioTestCase, wait_for

LINES = 3000


class EditorFocusTest(StudioTestCase):
    def setUp(self):
        self.window = self.focus_window()

    def click(self, script, *args, button="1", repeat="1"):
        """A real click of the mouse at the page's point [x, y] that `script` returns."""
        x, y = self.studio.execute(script, *args)
        # The page starts below the menu bar: the window's height less the page's.
        menu = self.studio.driver.get_window_rect()["height"] - self.studio.execute(
            "return window.innerHeight")
        self.xdotool("mousemove", "--window", self.window, str(round(x)), str(round(y + menu)),
                     "click", "--repeat", repeat, button)

    def click_button(self, selector):
        self.click("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                   "return [r.left + r.width / 2, r.top + r.height / 2];", selector)

    def test_a_middle_click_pastes_the_primary_selection_where_it_is(self):
        self.studio.set_editor_text("int alpha;\nint beta;\n")
        self.studio.execute("document.getElementById('output-content').textContent ="
                            " 'counter is here';")
        # A double click selects a word of the log: the desktop's primary selection.
        self.click("const r = document.getElementById('output-content').getBoundingClientRect();"
                   "return [r.left + 12, r.top + 8];", repeat="2")
        wait_for(lambda: self.studio.execute("return getSelection().toString()") == "counter",
                 5)
        # The middle button just after "int " on the second line.
        self.click("""
            const line = document.querySelectorAll('#code-editor .cm-line')[1];
            const text = document.createTreeWalker(line, NodeFilter.SHOW_TEXT).nextNode();
            const range = document.createRange();
            range.setStart(text, 0);
            range.setEnd(text, 1);
            const r = range.getBoundingClientRect();
            return [r.left + 4 * r.width, r.top + r.height / 2];""", button="2")
        wait_for(lambda: "counter" in self.studio.editor_text(), 5)
        self.assertEqual(self.studio.editor_text(), "int alpha;\nint counterbeta;\n")

    def test_ctrl_end_and_ctrl_home_after_a_click_on_a_button(self):
        text = "".join(f"int line{n} = {n};\n" for n in range(1, LINES + 1))
        for button in ["#report-btn", "#clear-code"]:
            with self.subTest(button=button):
                self.studio.set_editor_text(text)
                self.studio.select_in_editor(text.index("int line1200 "))
                self.click_button(button)
                if button == "#clear-code":  # Clear empties it; Undo brings the text back
                    wait_for(lambda: self.studio.editor_text() == "", 5)
                    self.keys("ctrl+z")
                    wait_for(lambda: self.studio.editor_text() == text, 5)
                self.keys("ctrl+End")
                self.type_text("VVV")
                wait_for(lambda: "VVV" in self.studio.editor_text(), 5)
                self.assertTrue(self.studio.editor_text().endswith("\nVVV"),
                                self.studio.editor_text()[-200:].replace("\n", "|"))
                # The caret's line is the one in view.
                self.assertEqual(wait_for(self.studio.caret_line_number, 5), LINES + 1)
                self.keys("ctrl+Home")
                self.type_text("HHH")
                wait_for(lambda: "HHH" in self.studio.editor_text(), 5)
                self.assertTrue(self.studio.editor_text().startswith("HHHint line1 "))
                self.assertEqual(wait_for(self.studio.caret_line_number, 5), 1)

    def test_the_message_f8_shows_stays_inside_the_window(self):
        # An error at the far end of a line that reaches past the editor's right edge, as the
        # page reports a failed encode.
        column = 80
        self.studio.set_editor_text(f"int a;\n{' ' * (column - 1)}flot b;\n")
        message = "unknown type name 'flot'; did you mean 'float'? " * 3
        failure = f"Compilation failed:\n/tmp/x/jex_gui_input.c:2:{column}: error: {message}"
        self.studio.execute("""
            const line = document.createElement('span');
            line.className = 'error';
            line.textContent = 'Error: ' + arguments[0];
            document.getElementById('output-content').append(line);
            line.dispatchEvent(
                new CustomEvent('action-failure', {bubbles: true, detail: arguments[0]}));""",
                            failure)
        self.studio.select_in_editor(0)
        self.keys("F8")
        tooltip = lambda: self.studio.execute("""
            const tip = document.querySelector('.cm-tooltip-lint');
            if (!tip)
                return null;
            const box = tip.getBoundingClientRect();
            const editor = document.getElementById('code-editor').getBoundingClientRect();
            // What shows at the tooltip's right end: the tooltip, not what lies beside it.
            const end = document.elementFromPoint(box.right - 4, box.top + box.height / 2);
            return {inWindow: box.left >= 0 && box.right <= innerWidth && box.bottom <= innerHeight,
                    pastEditor: box.right > editor.right, shown: tip.contains(end)};""")
        self.assertTrue(wait_for(tooltip, 5))
        self.assertEqual(tooltip(), {"inWindow": True, "pastEditor": True, "shown": True})


if __name__ == "__main__":
    unittest.main()
