"""The start-up trace that the benchmark reads: with JEX_STUDIO_STARTUP_TRACE naming a file, the
studio notes there when it reached each start-up stage, in order, and prints nothing about it."""

import os
import subprocess
import tempfile
import unittest

from harness import STUDIO, Display, base_env, studio_stderr_lines, wait_for

# Stages that every start reaches in this order (others may come between them).
ORDERED = ["main", "toolkit ready", "load requested", "request /index.html", "load committed",
           "request /main.js", "first call"]


def read_stages(path):
    """stage -> microseconds, from the lines "MICROSECONDS STAGE"."""
    stages = {}
    try:
        with open(path) as trace:
            for line in trace:
                micros, stage = line.rstrip("\n").split(" ", 1)
                stages[stage] = int(micros)
    except OSError:
        pass
    return stages


class StartupTraceTest(unittest.TestCase):
    def test_stages_are_noted_in_order_without_output(self):
        with Display() as display, tempfile.TemporaryDirectory() as workdir:
            trace = os.path.join(workdir, "startup.trace")
            env = base_env(workdir)
            env.update(DISPLAY=display.name, JEX_STUDIO_STARTUP_TRACE=trace)
            studio = subprocess.Popen([STUDIO], env=env, cwd=workdir, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True)
            try:
                reached = wait_for(lambda: "first call" in read_stages(trace), 30)
            finally:
                studio.terminate()
                out, err = studio.communicate(timeout=30)
            self.assertTrue(reached, f"stages noted: {list(read_stages(trace))}")
            stages = read_stages(trace)
            self.assertEqual(sorted(ORDERED, key=stages.__getitem__), ORDERED)
            # Each stage once, even the bridge's, which every call passes.
            with open(trace) as lines:
                self.assertEqual(len(lines.readlines()), len(stages))
            self.assertEqual(studio.returncode, 0)
            self.assertEqual(out, "")
            # WebKit's own warnings (the sandboxed web process's, say) are not the studio's.
            self.assertEqual(studio_stderr_lines(err), [], repr(err))


if __name__ == "__main__":
    unittest.main()
