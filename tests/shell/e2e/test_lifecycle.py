"""How the studio ends: closing the window, quitting from the terminal, with and without a
command still running. The process ends with status 0 and leaves no process behind."""

import os
import signal
import time
import unittest

from harness import Display, Studio, alive, descendants, fake_program, wait_for

# The interpreter hangs, as a stuck encoder or orchestrator would, in a grandchild of its own.
HANGING_PYTHON = "sleep 600\n"


class LifecycleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = Display().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.display.__exit__(None, None, None)

    def start(self, hanging_python=False):
        studio = Studio(self.display)
        if hanging_python:
            studio.path_prepend = os.path.join(studio.tmp, "bin")
            fake_program(studio.path_prepend, "python3", HANGING_PYTHON)
        self.addCleanup(studio.__exit__, None, None, None)
        return studio.__enter__()

    def assert_ends_cleanly(self, studio, leftovers):
        self.assertEqual(studio.wait_exit(20), 0)
        remaining = wait_for(lambda: not alive(leftovers), 10) or alive(leftovers)
        self.assertEqual(remaining, True, f"processes left behind: {remaining}")

    def test_ending_while_idle(self):
        # (name, how the studio is asked to end)
        cases = [
            ("window closed", lambda studio: studio.close_window()),
            ("window.close() in the page", lambda studio: studio.execute("window.close()")),
            ("SIGTERM", lambda studio: os.kill(studio.pid, signal.SIGTERM)),
            ("SIGINT", lambda studio: os.kill(studio.pid, signal.SIGINT)),
            ("SIGHUP", lambda studio: os.kill(studio.pid, signal.SIGHUP)),
        ]
        for name, end in cases:
            with self.subTest(name):
                studio = self.start()
                children = descendants(studio.pid)
                self.assertTrue(children, "the studio has no web process")
                try:
                    end(studio)
                except Exception:  # the session may go away with the window
                    pass
                self.assert_ends_cleanly(studio, children | {studio.pid})

    def test_window_stays_live_and_closes_while_a_command_hangs(self):
        studio = self.start(hanging_python=True)
        studio.execute("""
            window.ticks = 0;
            setInterval(() => window.ticks++, 20);
            window.settled = false;
            hostBridge.invoke('get_cluster_status').finally(() => { window.settled = true; });
        """)
        hanging = wait_for(lambda: [pid for pid in descendants(studio.pid)
                                    if self.command_line(pid).startswith("sleep")], 10)
        self.assertTrue(hanging, "the hanging interpreter never started")

        ticks = studio.execute("return window.ticks")
        time.sleep(0.5)
        self.assertGreater(studio.execute("return window.ticks"), ticks)
        self.assertEqual(studio.execute("return window.settled"), False)
        self.assertEqual(studio.invoke("shell.x")[0], "rejected")

        children = descendants(studio.pid)
        studio.close_window()
        self.assert_ends_cleanly(studio, children | {studio.pid})

    @staticmethod
    def command_line(pid):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as source:
                return source.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            return ""


if __name__ == "__main__":
    unittest.main()
