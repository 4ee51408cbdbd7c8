"""The matrix-multiply benchmark: builds cleanly and prints its marker."""

import os
import re
import tempfile
import unittest

from demo_workspace import GPU_BENCH_SOURCE, run

# What the dashboard looks for in the benchmark's output.
MARKER = re.compile(r"GPU_BENCH: ([0-9.]+) GFLOPS")


class GpuBench(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="gpu-bench-test-")
        self.binary = os.path.join(self._dir.name, "gpu_bench")

    def tearDown(self):
        self._dir.cleanup()

    def build(self, *extra_flags):
        done = run(["cc", "-O2", *extra_flags, "-o", self.binary, GPU_BENCH_SOURCE])
        self.assertEqual(done.returncode, 0, done.stderr)
        return done

    def test_builds_without_warnings(self):
        for flags in [(), ("-Wall", "-Wextra"), ("-std=c11", "-Wall", "-Wextra", "-pedantic")]:
            with self.subTest(flags=" ".join(flags)):
                done = self.build(*flags)
                self.assertEqual(done.stderr, "")

    def test_prints_one_marker_line_with_a_positive_figure(self):
        self.build()
        done = run([self.binary])
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        self.assertEqual(len(lines), 1, done.stdout)
        match = MARKER.fullmatch(lines[0])
        self.assertIsNotNone(match, lines[0])
        self.assertGreater(float(match.group(1)), 0.0)


if __name__ == "__main__":
    unittest.main()
