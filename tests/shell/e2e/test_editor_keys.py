"""The editor's keys in the real window, pressed as real X key events: undo and redo, Clear
taken back by Undo, indentation while typing, and the way out of the editor with Escape, Tab.

GTK ignores synthetic events sent to one window, so the keys go through the X test extension
(xdotool without --window) to the window that has the input focus."""

import time
import unittest

from harness import StudioTestCase, wait_for

CLEARED = "int main(void) {\n    return 0;\n}\n"


class EditorKeysTest(StudioTestCase):
    def setUp(self):
        self.focus_window()

    def set_editor(self, text, start=None, end=None):
        """Puts `text` into the editor as a fresh document and selects `start` to `end` (default:
        the caret at the end), which gives the editor the focus."""
        self.studio.set_editor_text(text)
        start = len(text) if start is None else start
        self.studio.select_in_editor(start, start if end is None else end)

    def editor_text(self):
        return self.studio.editor_text()

    def focused(self):
        return self.studio.focused()

    def assert_editor_becomes(self, expected):
        wait_for(lambda: self.editor_text() == expected, 5)
        self.assertEqual(self.editor_text(), expected)

    def assert_focus_becomes(self, name):
        wait_for(lambda: self.focused() == name, 5)
        self.assertEqual(self.focused(), name)

    # How the text came to be before the keys, each returning where the focus then is.
    def typed_in_two_steps(self):
        self.set_editor("")
        self.type_text("int x;")
        self.assert_editor_becomes("int x;")
        # The user's pause ends the first undo step: the editor goes by its own clock, so the
        # pause is one, not a wait for something to be seen.
        time.sleep(1)
        self.type_text(" int z;")
        self.assert_editor_becomes("int x; int z;")
        return "editor"

    def typed_then_a_button_focused(self):
        self.set_editor("")
        self.type_text("int y;")
        self.assert_editor_becomes("int y;")
        self.keys("Escape", "Tab")
        self.assert_focus_becomes("encode-btn")
        return "encode-btn"

    def cleared(self):
        self.set_editor(CLEARED)
        self.studio.click("#clear-code")
        self.assert_editor_becomes("")
        return "editor"

    def test_undo_and_redo_keys_take_back_and_bring_back_the_last_steps(self):
        cases = [
            # (how the text came to be, [(the menu's key, the editor's text afterwards)])
            (self.typed_in_two_steps,
             [("ctrl+z", "int x;"), ("ctrl+z", ""), ("shift+ctrl+z", "int x;"), ("ctrl+z", ""),
              ("ctrl+y", "int x;")]),
            # The keys act on the editor while a button has the focus, and leave it there.
            (self.typed_then_a_button_focused, [("ctrl+z", ""), ("shift+ctrl+z", "int y;")]),
            # Clear is a step of its own.
            (self.cleared, [("ctrl+z", CLEARED), ("shift+ctrl+z", "")]),
        ]
        for made, steps in cases:
            with self.subTest(made.__name__):
                focus = made()
                self.assertEqual(self.focused(), focus)
                for key, expected in steps:
                    self.keys(key)
                    self.assert_editor_becomes(expected)
                self.assertEqual(self.focused(), focus)
                if focus != "editor":
                    self.keys("shift+Tab")
                    self.assert_focus_becomes("editor")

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
            # A text indented by four blanks a level: Shift+Tab takes one level off each line.
            ("    a\n        b", (0, 15), "shift+Tab", "a\n    b"),
            # Many lines go in through another editing command than a few.
            ("x < y;\n" * 30, (0, 210), "Tab", "    x < y;\n" * 30),
            ("      x < y;\n" * 30, (0, 390), "shift+Tab", "  x < y;\n" * 30),
        ]
        for text, (start, end), key, expected in cases:
            with self.subTest(text=text, key=key):
                self.set_editor(text, start, end)
                self.keys(key)
                self.assert_editor_becomes(expected)
                self.assertEqual(self.focused(), "editor")
                self.keys("ctrl+z")
                self.assert_editor_becomes(text)

    def test_comment_move_line_and_next_occurrence_keys_each_as_one_undo_step(self):
        cases = [
            # (text, selection, keys, text afterwards)
            ("int a;\nint b;", (0, 0), ["ctrl+slash"], "// int a;\nint b;"),
            ("// int a;\nint b;", (12, 12), ["ctrl+slash"], "// int a;\n// int b;"),
            ("// int a;\nint b;", (0, 0), ["ctrl+slash"], "int a;\nint b;"),
            ("a();\nb();\nc();", (6, 6), ["alt+Up"], "b();\na();\nc();"),
            ("a();\nb();\nc();", (6, 6), ["alt+Down"], "a();\nc();\nb();"),
            ("x = x + 1; y = x;", (0, 0), ["ctrl+d", "ctrl+d", "z"], "z = z + 1; y = x;"),
            ("x = x + 1; y = x;", (0, 0), ["ctrl+d", "ctrl+d", "ctrl+d", "z"],
             "z = z + 1; y = z;"),
        ]
        for text, (start, end), keys, expected in cases:
            with self.subTest(text=text, keys=keys):
                self.set_editor(text, start, end)
                self.keys(*keys)
                self.assert_editor_becomes(expected)
                self.keys("ctrl+z")
                self.assert_editor_becomes(text)

    def completions(self):
        return self.studio.execute(
            "return [...document.querySelectorAll('.cm-tooltip-autocomplete .cm-completionLabel')]"
            ".map((label) => label.textContent);")

    def test_ctrl_space_completes_a_keyword_and_enter_on_a_plain_line_still_breaks_it(self):
        self.set_editor("int main(void) {\n    whi")
        self.keys("ctrl+space")
        self.assertTrue(wait_for(lambda: "while" in self.completions(), 5), self.completions())
        time.sleep(0.2)  # the list takes keys only a moment after it opened
        self.keys("Down", "Return")
        self.assert_editor_becomes("int main(void) {\n    while")
        # The list also opens as one types; Enter, with no entry chosen, is a line break.
        self.set_editor("")
        self.type_text("in")
        self.assertTrue(wait_for(lambda: "int" in self.completions(), 5), self.completions())
        self.keys("Return")
        self.assert_editor_becomes("in\n")

    def test_escape_then_tab_moves_the_focus_on_and_back(self):
        self.set_editor("ab")
        self.keys("Escape", "Tab")
        self.assert_focus_becomes("encode-btn")
        self.keys("shift+Tab")
        self.assert_focus_becomes("editor")
        # Back by the keyboard, the editor shows the focus ring, and keeps it once the view's
        # own update for the focus change has come.
        ring = lambda: self.studio.execute(
            "return getComputedStyle(document.getElementById('code-editor'), '::after')"
            ".borderLeftStyle")
        wait_for(lambda: ring() == "solid", 5)
        time.sleep(0.2)
        self.assertEqual(ring(), "solid")
        # End puts the caret after the text, wherever coming back by keyboard put it.
        self.keys("End", "Tab")
        self.assert_editor_becomes("ab    ")
        self.assertEqual(self.focused(), "editor")

    def test_the_caret_and_scroll_position_survive_a_round_trip_of_the_focus(self):
        source = "".join(f"int v{n} = {n};\n" for n in range(1, 301))
        caret = source.index("int v200 ") + 4
        self.set_editor(source, caret)
        self.studio.scroll_editor(3000)
        place = lambda: [self.studio.editor_selection(), self.studio.editor_scroll()]
        before = [[caret, caret], [3000, 0]]
        # The lines scrolled to are drawn on the editor's next frame: the caret is read from them.
        wait_for(lambda: place() == before, 5)
        self.assertEqual(place(), before)
        self.keys("Escape", "Tab")
        self.assert_focus_becomes("encode-btn")
        self.keys("shift+Tab")
        self.assert_focus_becomes("editor")
        wait_for(lambda: place() == before, 5)
        self.assertEqual(place(), before)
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
