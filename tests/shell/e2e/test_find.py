"""Find and go to line in the real window, with real X key events: the keys reach the editor's
find bar through the Edit menu's accelerators, and Enter and Escape through the page."""

import unittest

from harness import StudioTestCase, _editor_script, wait_for


class FindTest(StudioTestCase):
    def setUp(self):
        self.focus_window()

    def set_editor(self, text):
        """Puts `text` into the editor as a fresh document, caret at the start, focus in it."""
        self.studio.set_editor_text(text)

    def editor_state(self):
        """[whether the editor has the focus, selection start, selection end]."""
        return [self.studio.editor_has_focus(), *(self.studio.editor_selection() or [None, None])]

    def focused_class(self):
        return self.studio.execute("return document.activeElement.className")

    def selected_match(self):
        """[start, end] of the match the editor marks as the selected one, in text offsets, or
        None: while the find field has the focus, the page's selection is in the field."""
        return self.studio.execute(_editor_script("""
            const mark = document.querySelector('.cm-searchMatch-selected');
            if (!mark)
                return null;
            const texts = [...textNodes(mark.closest('.cm-line'))].filter(
                (node) => mark.contains(node));
            if (!texts.length)
                return null;
            const last = texts[texts.length - 1];
            return [offsetOf(texts[0], 0), offsetOf(last, last.length)];
        """))

    def count_text(self):
        return self.studio.execute("return document.querySelector('.find-count').textContent")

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

    def test_enter_f3_their_shift_forms_match_case_and_replace_with_real_keys(self):
        source = "total = 1;\nTotal = 2;\ntotal += Total;\nreturn total;\n"
        at = [n for n in range(len(source)) if source.startswith("total", n)]
        at_any_case = [n for n in range(len(source)) if source.lower().startswith("total", n)]
        self.set_editor(source)
        self.keys("ctrl+f")
        self.assertTrue(wait_for(lambda: self.focused_class() == "find-field", 5))
        self.type_text("total")
        self.assertTrue(wait_for(lambda: self.count_text() == "1 of 5", 5), self.count_text())
        steps = [
            # (keys, the count afterwards, the match selected, by its index among the matches)
            (["Return"], "2 of 5", 1),
            (["shift+Return"], "1 of 5", 0),
            (["F3"], "2 of 5", 1),
            (["F3", "F3"], "4 of 5", 3),
            (["shift+F3"], "3 of 5", 2),
            (["shift+F3", "shift+F3", "shift+F3"], "5 of 5", 4),  # round from the first
            (["Return"], "1 of 5", 0),  # and on from the last
        ]
        for keys, count, match in steps:
            with self.subTest(keys=keys):
                self.keys(*keys)
                self.assertTrue(wait_for(lambda: self.count_text() == count, 5), self.count_text())
                wanted = [at_any_case[match], at_any_case[match] + len("total")]
                self.assertTrue(wait_for(lambda: self.selected_match() == wanted, 5),
                                self.selected_match())
        # Aa, clicked: only the matches in the same case count; F3 goes on among them.
        self.studio.click(".find-bar button[aria-label='Match case']")
        self.assertTrue(wait_for(lambda: self.count_text().endswith(" of 3"), 5),
                        self.count_text())
        self.keys("F3")
        self.assertTrue(wait_for(lambda: self.count_text() == "2 of 3", 5), self.count_text())
        self.assertTrue(wait_for(lambda: self.selected_match() == [at[1], at[1] + 5], 5),
                        self.selected_match())
        # Ctrl+H goes on to the replace field; Enter there replaces the selected match and
        # selects the next.
        self.keys("ctrl+h")
        self.assertTrue(wait_for(lambda: self.focused_class() == "replace-field", 5))
        self.type_text("sum")
        self.keys("Return")
        replaced = source[:at[1]] + "sum" + source[at[1] + len("total"):]
        self.assertTrue(wait_for(lambda: self.studio.editor_text() == replaced, 5),
                        self.studio.editor_text())
        following = at[2] - len("total") + len("sum")
        self.assertTrue(wait_for(lambda: self.selected_match() == [following, following + 5], 5),
                        self.selected_match())
        self.assertTrue(wait_for(lambda: self.count_text() == "2 of 2", 5), self.count_text())
        # Back in the editor, one Ctrl+Z takes the replacement back.
        self.keys("Escape")
        self.assertTrue(wait_for(lambda: self.studio.editor_has_focus(), 5))
        self.keys("ctrl+z")
        self.assertTrue(wait_for(lambda: self.studio.editor_text() == source, 5),
                        self.studio.editor_text())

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
