"""Start-up failures: no display, and arguments the studio does not take."""

import subprocess
import tempfile
import unittest

from harness import STUDIO, base_env


class StartTest(unittest.TestCase):
    def run_studio(self, *args, display=None):
        with tempfile.TemporaryDirectory() as workdir:
            env = base_env(workdir)
            env.pop("DISPLAY", None)
            if display is not None:
                env["DISPLAY"] = display
            return subprocess.run([STUDIO, *args], env=env, cwd=workdir, capture_output=True,
                                  text=True, timeout=60)

    def test_without_a_display_it_fails_with_101_and_says_why(self):
        # (DISPLAY, text the reason must hold)
        cases = [(None, "DISPLAY"), (":9999", ":9999")]
        for display, detail in cases:
            with self.subTest(display=display):
                result = self.run_studio(display=display)
                self.assertEqual(result.returncode, 101)
                self.assertIn("error while running JEX Studio: ", result.stderr)
                self.assertIn(detail, result.stderr)

    def test_other_arguments_are_refused(self):
        for args in (["--help"], ["--automation", "extra"], ["index.html"]):
            with self.subTest(args=args):
                result = self.run_studio(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn("usage:", result.stderr)


if __name__ == "__main__":
    unittest.main()
