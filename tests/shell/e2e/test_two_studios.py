"""Two studios at once in the sample workspace: each writes its scratch copy in a folder of its
own, so encodes at the same moment never read each other's text, and each folder goes away when
its studio ends."""

import os
import re
import shutil
import signal
import stat
import tempfile
import unittest

from harness import Display, Studio, fake_program, wait_for

DEMO = os.path.join(os.path.dirname(__file__), "..", "..", "..", "demo")

VALID = "int twice(int n) {\nreturn 2 * n;\n}\nint main(void) {\nreturn twice(1);\n}"
BROKEN = "int main( {\nreturn 0;\n}"

# Stands in front of the real interpreter: an encode waits until the other studio's encode has
# started too, so both scratch copies are written before either encoder reads its own.
MEETING_PYTHON = """
if [ "$2" = encode ]; then
  touch "$MEETING/started.$$"; n=0
  while [ "$(ls "$MEETING" | grep -c '^started')" -lt 2 ] && [ $n -lt 3000 ]; do
    sleep 0.01; n=$((n + 1))
  done
  [ $n -lt 3000 ] && touch "$MEETING/met.$$"
fi
exec {python} "$@"
"""


class TwoStudiosTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="jex-two-studios-")
        self.workspace = os.path.join(self.root, "workspace")
        shutil.copytree(DEMO, self.workspace)
        self.scratch_dir = os.path.join(self.root, "scratch")
        self.meeting = os.path.join(self.root, "meeting")
        os.mkdir(self.scratch_dir)
        os.mkdir(self.meeting)
        self.bin = os.path.join(self.root, "bin")
        fake_program(self.bin, "python3",
                     MEETING_PYTHON.format(python=shutil.which("python3")))
        self.nodes = os.path.join(self.root, "nodes.conf")
        with open(self.nodes, "w") as out:
            out.write("node-1 127.0.0.1:9\n")

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def studio(self, display):
        return Studio(display, workdir=self.workspace, path_prepend=self.bin,
                      env={"TMPDIR": self.scratch_dir, "MEETING": self.meeting,
                           "JEX_NODES_FILE": self.nodes})

    @staticmethod
    def status_of(studio):
        return studio.execute("return document.getElementById('status-text').textContent")

    def test_encodes_at_the_same_moment_each_get_their_own_result(self):
        with Display() as display, self.studio(display) as first, \
                self.studio(display) as second:
            for studio, source in ((first, VALID), (second, BROKEN)):
                studio.type_into("#code-input", source)
            for studio in (first, second):
                studio.click("#encode-btn")
            for studio in (first, second):
                self.assertTrue(wait_for(lambda: self.status_of(studio)  # noqa: B023
                                         in ("Complete", "Failed"), 60), studio.log_lines())
            met = [name for name in os.listdir(self.meeting) if name.startswith("met.")]
            self.assertEqual(len(met), 2, "the two encodes did not run at the same moment")

            self.assertEqual(self.status_of(first), "Complete", first.log_lines())
            self.assertTrue(any(re.match(r"^\n?  Functions:\s+2$", text)
                                for text, _ in first.log_lines()), first.log_lines())
            self.assertEqual(self.status_of(second), "Failed", second.log_lines())
            errors = [text for text, kind in second.log_lines() if kind == "error"]
            self.assertEqual(len(errors), 1, second.log_lines())
            self.assertTrue(errors[0].startswith("Error: Compilation failed: "), errors[0])
            self.assertIn("jex_gui_input.c:1:", errors[0])

            folders = sorted(os.listdir(self.scratch_dir))
            self.assertEqual(len(folders), 2, folders)
            for name in folders:
                self.assertTrue(name.startswith("jex-studio-"), name)
                mode = os.lstat(os.path.join(self.scratch_dir, name)).st_mode
                self.assertTrue(stat.S_ISDIR(mode))
                self.assertEqual(stat.S_IMODE(mode), 0o700)
            # Ended as a session's end or a logout ends them: the folders go with them.
            for studio in (first, second):
                os.kill(studio.pid, signal.SIGTERM)
                self.assertEqual(studio.wait_exit(30), 0)
        self.assertEqual(os.listdir(self.scratch_dir), [], "a scratch folder outlived its studio")


if __name__ == "__main__":
    unittest.main()
