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
        """Puts `text` into the editor as a fresh document, caret at the start, focus in it."""
        self.studio.set_editor_text(text)

    def editor_state(self):
        """[whether the editor has the focus, selection start, selection end]."""
        return [self.studio.editor_has_focus(), *(self.studio.editor_selection() or [None, None])]

    def focused_class(self):
        return self.studio.execute("return document.activeElement.className")

    def count_text(self):
        return self.studio.execute("return document.querySelector('.find-count').textContent")

    def type_text(self, text):
        self.xdotool("type", "--delay", "30", text)

    def test_ctrl_f_a_word_enter_escape_leaves_the_second_match_selected(self):
        source = "int total = 0;\nint count;\ntotal += count;\nreturn total;\n"
        self.set_editor(source)
        self.keys("ctrl+f")
        wait_for(lambda: self.focused_class() == "find-field", 5)
        self.assertEqual(self.focused_class(), "find-field")
        self.type_text("total")
        wait_for(lambda: self.count_text() == "1 of 3", 5)
        self.keys("Return")
        wait_for(lambda: self.count_text() == "2 of 3", 5)
        self.assertEqual(self.count_text(), "2 of 3")
        self.keys("Escape")
        second = source.index("total", source.index("total") + 1)
        wait_for(lambda: self.editor_state()[0], 5)
        self.assertEqual(self.editor_state(), [True, second, second + len("total")])
        self.assertIsNone(self.studio.execute("return document.querySelector('.find-bar')"))

    def test_ctrl_z_in_the_find_field_undoes_the_fields_typing_not_the_editors(self):
        source = "int total;\n"
        self.set_editor(source)
        self.keys("ctrl+f")
        wait_for(lambda: self.focused_class() == "find-field", 5)
        self.type_text("tot")
        field = lambda: self.studio.execute("return document.querySelector('.find-field').value")
        wait_for(lambda: field() == "tot", 5)
        self.keys("ctrl+z")
        self.assertTrue(wait_for(lambda: field() != "tot", 5), field())
        self.assertEqual(self.focused_class(), "find-field")
        self.assertEqual(self.studio.editor_text(), source)
        self.keys("Escape")

    def test_replace_all_is_one_step_that_one_ctrl_z_takes_back_leaving_no_large_selection(self):
        source = "".join(f"int v{n} = count + {n};\n" for n in range(300))
        self.set_editor(source)
        self.keys("ctrl+h")
        wait_for(lambda: self.focused_class() == "find-field", 5)
        self.type_text("count")
        # The menu's keys reach the page by another way than typed letters, and can overtake
        # them: the next one goes only once the whole word is in the field.
        wait_for(lambda: self.studio.execute(
            "return document.querySelector('.find-field').value") == "count", 5)
        self.assertEqual(self.count_text(), "1 of 300")
        # With something to find, Ctrl+H goes on to the replace field.
        self.keys("ctrl+h")
        wait_for(lambda: self.focused_class() == "replace-field", 5)
        self.assertEqual(self.focused_class(), "replace-field")
        self.type_text("sum")
        self.keys("Tab", "Tab")  # past Replace to Replace All
        self.assertEqual(self.studio.execute("return document.activeElement.textContent"),
                         "Replace All")
        fields = self.studio.execute("return [...document.querySelectorAll('.find-bar input')]"
                                     ".map((field) => field.value)")
        self.assertEqual(fields, ["count", "sum"])
        self.keys("Return")
        replaced = source.replace("count", "sum")
        self.assertTrue(wait_for(lambda: self.studio.editor_text() == replaced, 5),
                        self.studio.editor_text()[:200])
        # Undo from the button that still has the focus.
        self.keys("ctrl+z")
        self.assertTrue(wait_for(lambda: self.studio.editor_text() == source, 5))
        self.keys("Escape")
        wait_for(lambda: self.editor_state()[0], 5)
        focused, start, end = self.editor_state()
        self.assertTrue(focused)
        self.assertLessEqual(end - start, len("count"))
        self.keys("ctrl+y")
        self.assertTrue(wait_for(lambda: self.studio.editor_text() == replaced, 5))

    def test_ctrl_g_puts_the_caret_at_the_start_of_the_line_asked_for(self):
        source = "".join(f"int v{n} = {n};\n" for n in range(1, 401))
        self.set_editor(source)
        self.keys("ctrl+g")
        wait_for(lambda: self.focused_class() == "line-field", 5)
        self.type_text("250")
        self.keys("Return")
        start = source.index("int v250 ")
        wait_for(lambda: self.editor_state() == [True, start, start], 5)
        self.assertEqual(self.editor_state(), [True, start, start])
        # Brought into view: the caret's line is inside the editor's visible part.
        self.assertEqual(self.studio.caret_line_number(), 250)
        inside = self.studio.execute("""
            const line = document.querySelector('.cm-activeLine').getBoundingClientRect();
            const view = document.querySelector('.cm-scroller').getBoundingClientRect();
            return line.top >= view.top && line.bottom <= view.bottom;""")
        self.assertTrue(inside)


if __name__ == "__main__":
    unittest.main()
