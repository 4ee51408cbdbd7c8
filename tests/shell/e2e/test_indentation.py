"""A tab-indented file stays tab-indented: opened through the real file dialog, edited with real
keys (Enter, Tab, Shift+Tab), saved with Ctrl+S; the bytes on disk are the judge."""

import os
import subprocess
import tempfile
import unittest

from outside import PRODUCT_TITLE, OutsideStudio, OutsideTestCase

SOURCE = ("int main(void)\n{\n\tfor (int i = 0; i < 3; i++) {\n\t\tputs(\"x\");\n\t}\n"
          "\treturn 0;\n}\n")


class IndentationTest(OutsideTestCase):
    def test_enter_tab_and_shift_tab_keep_a_tab_file_in_tabs(self):
        folder = tempfile.mkdtemp(prefix="jex-indentation-")
        self.addCleanup(subprocess.run, ["rm", "-rf", folder])
        path = os.path.join(folder, "loop.c")
        with open(path, "w", encoding="utf-8") as out:
            out.write(SOURCE)
        studio = OutsideStudio(self.display)
        self.addCleanup(studio.__exit__, None, None, None)
        studio.__enter__()
        studio.focus()
        studio.keys("ctrl+o")
        studio.choose_in_open_dialog(path)
        titled = f"loop.c \u2014 {PRODUCT_TITLE}"
        # The title names the file once the editor holds its text (no copy is kept of it until it
        # is changed).
        self.assertEqual(studio.wait_title(titled), titled)
        studio.click_editor()
        # The caret at the end of the line inside the loop; a new line there keeps its two tabs,
        # Tab adds one; the next line is back at the loop's level, and Shift+Tab takes one off.
        studio.keys("ctrl+Home", "Down", "Down", "Down", "End", "Return")
        studio.type("x++;")
        studio.keys("Return", "Tab")
        studio.type("y;")
        studio.keys("Return", "shift+Tab")
        studio.type("z;")
        edited = SOURCE.replace('\t\tputs("x");\n', '\t\tputs("x");\n\t\tx++;\n\t\t\ty;\n\tz;\n')
        self.assertTrue(studio.wait_copy_text(edited), studio.copies())
        studio.keys("ctrl+s")
        self.assertEqual(studio.wait_title(titled), titled)
        with open(path, "rb") as saved:
            self.assertEqual(saved.read(), edited.encode())


if __name__ == "__main__":
    unittest.main()
