"""The stand-in encoder: real compilation, real counts, a real listing."""

import json
import os
import subprocess
import tempfile
import textwrap
import unittest

from demo_workspace import CHILD_TIMEOUT_SECONDS, ENCODER, WORKSPACE, run, run_encoder
from jex_standin.listing import LISTING_SUFFIX

# The page's start text, as the studio sends it.
with open(os.path.join(os.path.dirname(__file__), "..", "fixtures", "example_program.c"),
          encoding="utf-8") as _example:
    EXAMPLE_PROGRAM = _example.read()

KEYS = ("functions", "loops", "lines_in", "lines_out", "jex_size", "binary_size", "compile_time")


class ScratchDir(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="jex-test-")
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def write_source(self, text, name="jex_gui_input.c"):
        path = os.path.join(self.dir, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def encode(self, text, name="jex_gui_input.c"):
        """Encodes `text` and returns (result object, source path)."""
        path = self.write_source(text, name)
        done = run_encoder("encode", path, "--json")
        self.assertEqual(done.returncode, 0, done.stderr)
        return json.loads(done.stdout), path

    def cc_build_size(self, source, *flags):
        """Size of what `cc -O2` builds from `source`, built here independently."""
        out = os.path.join(self.dir, "reference.out")
        subprocess.run(
            ["cc", "-O2", *flags, "-o", out, source, "-lm"],
            check=True,
            capture_output=True,
            timeout=CHILD_TIMEOUT_SECONDS,
        )
        size = os.path.getsize(out)
        os.remove(out)
        return size


class EncodeValidProgram(ScratchDir):
    def test_example_program_gives_counts_sizes_and_listing(self):
        result, source = self.encode(EXAMPLE_PROGRAM)

        self.assertEqual(result["functions"], 2)
        self.assertEqual(result["loops"], 0)
        self.assertEqual(result["lines_in"], 9)  # 11 lines, 2 of them blank
        self.assertEqual(result["binary_size"], self.cc_build_size(source))

        listing = os.path.join(self.dir, "jex_gui_input" + LISTING_SUFFIX)
        with open(listing, "rb") as f:
            written = f.read()
        self.assertEqual(result["jex_size"], len(written))
        self.assertEqual(result["lines_out"], written.count(b"\n"))
        self.assertIn(b"fibonacci", written)

    def test_every_figure_is_a_json_number_the_page_can_print(self):
        result, _ = self.encode(EXAMPLE_PROGRAM)
        for key in KEYS:
            with self.subTest(key=key):
                self.assertIn(key, result)
                self.assertIsInstance(result[key], (int, float))
                self.assertNotIsInstance(result[key], bool)
        for key in KEYS[:-1]:
            self.assertIsInstance(result[key], int, key)
        # Seconds, not milliseconds: a tiny program never takes a minute.
        self.assertGreater(result["compile_time"], 0)
        self.assertLess(result["compile_time"], 60)

    def test_listing_follows_the_source(self):
        short, _ = self.encode("int main(void) { return 0; }\n")
        longer, _ = self.encode(EXAMPLE_PROGRAM)
        self.assertGreater(longer["lines_out"], short["lines_out"])
        self.assertGreater(longer["jex_size"], short["jex_size"])

    def test_source_without_main_is_measured_as_an_object_file(self):
        result, source = self.encode("int twice(int x) { return 2 * x; }\n", name="lib.c")
        self.assertEqual(result["functions"], 1)
        self.assertEqual(result["binary_size"], self.cc_build_size(source, "-c"))
        self.assertTrue(os.path.exists(os.path.join(self.dir, "lib" + LISTING_SUFFIX)))

    def test_build_directory_is_removed_after_success_and_failure(self):
        with tempfile.TemporaryDirectory(prefix="jex-tmp-") as tmp:
            env = dict(os.environ, TMPDIR=tmp)
            outcomes = [("success", EXAMPLE_PROGRAM, 0), ("failure", "int main(void) { x }", 1)]
            for label, text, code in outcomes:
                with self.subTest(label):
                    source = self.write_source(text)
                    done = run_encoder("encode", source, "--json", env=env)
                    self.assertEqual(done.returncode, code, done.stderr)
                    self.assertEqual(os.listdir(tmp), [])

    def test_listing_is_the_only_file_written_beside_the_source(self):
        self.encode(EXAMPLE_PROGRAM)
        self.assertEqual(
            sorted(os.listdir(self.dir)),
            sorted(["jex_gui_input" + LISTING_SUFFIX, "jex_gui_input.c"]),
        )

    def test_standard_input_is_never_read(self):
        # Standard input stays open and empty: a read would block until the timeout.
        source = self.write_source(EXAMPLE_PROGRAM)
        with subprocess.Popen(
            ["python3", ENCODER, "encode", source, "--json"],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            cwd=WORKSPACE,
        ) as child:
            try:
                self.assertEqual(child.wait(timeout=CHILD_TIMEOUT_SECONDS), 0)
            finally:
                child.kill()
                child.stdin.close()


class EncodeBrokenProgram(ScratchDir):
    BROKEN = "int main(void) {\n    return undeclared_name;\n}\n"

    def test_compiler_diagnostics_reach_standard_error(self):
        source = self.write_source(self.BROKEN)
        done = run_encoder("encode", source, "--json")

        self.assertNotEqual(done.returncode, 0)
        self.assertEqual(done.stdout, "")
        reference = run(["cc", "-O2", "-fsyntax-only", source])
        self.assertNotEqual(reference.returncode, 0)
        cc_errors = [line for line in reference.stderr.splitlines() if "error" in line]
        self.assertTrue(cc_errors)
        for line in cc_errors:
            self.assertIn(line, done.stderr)

    def test_no_listing_is_written(self):
        source = self.write_source(self.BROKEN)
        run_encoder("encode", source, "--json")
        self.assertFalse(os.path.exists(os.path.join(self.dir, "jex_gui_input" + LISTING_SUFFIX)))

    def test_missing_source_file_is_an_error(self):
        done = run_encoder("encode", os.path.join(self.dir, "absent.c"), "--json")
        self.assertEqual(done.returncode, 1)
        self.assertIn("absent.c", done.stderr)
        self.assertEqual(done.stdout, "")


class EncodeAProject(ScratchDir):
    """A source that includes a header of its own project, found through CPATH as the studio
    sets it: the document's folder first."""

    MAIN = '#include "util.h"\nint main(void) { return twice(21) - 42; }\n'
    UTIL = "static inline int twice(int x) { return 2 * x; }\n"

    def setUp(self):
        super().setUp()
        self.project = os.path.join(self.dir, "project")
        os.mkdir(self.project)
        with open(os.path.join(self.project, "util.h"), "w", encoding="utf-8") as f:
            f.write(self.UTIL)
        # The studio hands the encoder a copy of the text in a folder of its own.
        self.copy = os.path.join(self.dir, "copy")
        os.mkdir(self.copy)

    def encode_copy(self, cpath):
        path = os.path.join(self.copy, "jex_gui_input.c")
        with open(path, "w", encoding="utf-8") as f:
            f.write(self.MAIN)
        env = dict(os.environ)
        env.pop("CPATH", None)
        if cpath is not None:
            env["CPATH"] = cpath
        return run_encoder("encode", path, "--json", env=env)

    def test_the_header_beside_the_document_is_found_through_cpath(self):
        for cpath in (self.project, self.project + ":/nonexistent/include"):
            with self.subTest(cpath=cpath):
                done = self.encode_copy(cpath)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(json.loads(done.stdout)["functions"], 1)

    def test_without_the_folder_the_header_is_missing(self):
        done = self.encode_copy(None)
        self.assertEqual(done.returncode, 1)
        self.assertIn("util.h", done.stderr)
        self.assertIn("jex_gui_input.c:1:", done.stderr)


class Counting(ScratchDir):
    # (what the case shows, source, functions, loops); every source compiles.
    CASES = [
        (
            "loops in comments are not loops",
            """
            /* for (;;) { while (1) {} } */
            int f(void) {
                // while (1) { }
                return 0; /* do { } while (0); */
            }
            """,
            1,
            0,
        ),
        (
            "loops and braces in string and character literals are not code",
            """
            const char *text = "for (;;) { while (1) ";
            int f(void) { char c = '{'; const char *s = "do {"; return c + s[0] + text[0]; }
            """,
            1,
            0,
        ),
        (
            "prototypes are not definitions",
            """
            int f(int x);
            static int g(void);
            int f(int x) { return x + g(); }
            static int g(void) { return 1; }
            int h(int (*callback)(int));
            """,
            2,
            0,
        ),
        (
            "a do-while loop counts once",
            """
            int f(int x) {
                do x++; while (x < 10);
                do { x--; } while (x > 5);
                return x;
            }
            """,
            1,
            2,
        ),
        (
            "nested and braceless loops each count",
            """
            int f(int n) {
                int s = 0;
                for (int i = 0; i < n; i++)
                    for (int j = 0; j < n; j++)
                        while (s > 100) s -= 7;
                if (n) while (n--) s++; else for (;;) break;
                return s;
            }
            """,
            1,
            5,
        ),
        (
            "loops in preprocessor lines are not code",
            """
            #define REPEAT(n) for (int i_ = 0; i_ < (n); i_++)
            #define SPIN \\
                while (0) { }
            int f(void) { return 0; }
            """,
            1,
            0,
        ),
        (
            "structs, enums and initializers are not functions",
            """
            struct point { int x, y; };
            enum colour { RED, GREEN };
            static const int table[] = { 1, 2, 3 };
            struct point origin = { 0, 0 };
            int (*pick(int which))(void);
            int f(void) { return table[RED] + origin.x; }
            """,
            1,
            0,
        ),
    ]

    def test_counts(self):
        for label, source, functions, loops in self.CASES:
            with self.subTest(label):
                result, _ = self.encode(textwrap.dedent(source))
                self.assertEqual((result["functions"], result["loops"]), (functions, loops))


class CommandLine(unittest.TestCase):
    USAGE_ERRORS = [
        ("no command", []),
        ("unknown command", ["decode", "x.c", "--json"]),
        ("no source file", ["encode", "--json"]),
        ("unknown switch", ["encode", "x.c", "--yaml"]),
    ]

    def test_usage_errors_exit_with_2(self):
        for label, args in self.USAGE_ERRORS:
            with self.subTest(label):
                done = run_encoder(*args)
                self.assertEqual(done.returncode, 2)
                self.assertIn("usage:", done.stderr)
                self.assertEqual(done.stdout, "")

    def test_is_an_executable_python_script_that_says_it_stands_in(self):
        with open(ENCODER, encoding="utf-8") as f:
            head = f.read(2000)
        self.assertTrue(head.startswith("#!/usr/bin/env python3\n"))
        self.assertIn("Stand-in", head)
        self.assertTrue(os.access(ENCODER, os.X_OK))


if __name__ == "__main__":
    unittest.main()
