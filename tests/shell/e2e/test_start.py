"""Start-up without a window: no display, options the studio does not take, --help and
--version."""

import os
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

    def test_other_options_are_refused(self):
        for args in (["--frobnicate"], ["--automation", "--extra"], ["-x", "main.c"]):
            with self.subTest(args=args):
                result = self.run_studio(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn("usage:", result.stderr)
                self.assertEqual(result.stdout, "")

    def test_help_and_version_answer_without_a_window(self):
        version = os.environ.get("JEX_VERSION", "")
        # (argument, what standard output starts with)
        for args, start in ((["--help"], "Usage: jex-studio [OPTION…] [FILE…]\n"),
                            (["--version"], f"jex-studio {version}\n"),
                            (["main.c", "--help"], "Usage: ")):
            with self.subTest(args=args):
                result = self.run_studio(*args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.startswith(start), result.stdout)
                self.assertEqual(result.stderr, "")


if __name__ == "__main__":
    unittest.main()
