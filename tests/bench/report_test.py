"""bench/report.py over figures made up for the purpose: the summary's verdicts against the
targets and peers, the order of the file, its line length, and parts that did not run."""

import json
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOP = Path(__file__).resolve().parents[2]
REPORT = TOP / "bench" / "report.py"


def paired(median):
    return {"median": median, "min": median - 5, "max": median + 5, "rounds": [median]}


def program(ready, own_set_mib, minus_floor=None, ratio=None):
    entry = {"ready_ms_median": ready, "script_ready_ms_median": ready - 50,
             "pss_mib_median": own_set_mib - 20, "own_set_mib_median": own_set_mib,
             "web_process_sandboxed": True, "ready_ms": [ready], "script_ready_ms": [ready - 50],
             "pss_kib": [(own_set_mib - 20) * 1024], "own_set_kib": [own_set_mib * 1024],
             "foreign_webkit": [0], "cpu_ms_median": {"UI process": 200, "total": 400}}
    if minus_floor:
        entry["minus_floor"] = {key: paired(value) for key, value in minus_floor.items()}
    if ratio:
        entry["paired_ratio"] = paired(ratio)
    return entry


def peers(studio_ready_gap, editor_ready_gap, ratio):
    return {"studio": program(600, 250, {"ready_ms": studio_ready_gap, "own_set_mib": 11}),
            "floor": program(500, 230),
            "floor_editor": program(550, 245, {"ready_ms": editor_ready_gap,
                                               "own_set_mib": 17}),
            "minibrowser_sandboxed": program(650, 300, ratio=ratio),
            "load_average": {"per_round": [[0.5, 0.7]], "cpus": 2}, "idle_seconds": 3,
            "peers_with_editor": True, "peer_ready_after_frame": True}


def typing():
    cell = {"median": 12.0, "p95": 14.0, "n": 2}
    row = {"letter": {"studio": dict(cell, median=15.0), "bare": cell},
           "Enter": {"studio": dict(cell, median=30.0), "bare": cell}}
    return {"typing": {"200": {"top": row}, "3000": {"top": row}}, "sizes": [200, 3000],
            "keys": 2, "load_average": {"per_block": [0.5], "cpus": 2}, "nice": 0,
            "burst": {"keys": 50, "interval_ms": 6, "lines": 3000, "at": "middle"},
            "bursts": {"studio": {"after_last_key": {"median": 250, "p95": 260, "n": 1}}},
            "opening": {}}


def render(figures, *options):
    with tempfile.TemporaryDirectory() as folder:
        for name, value in figures.items():
            Path(folder, name).write_text(json.dumps(value))
        program_file = Path(folder, "stripped")
        program_file.write_bytes(b"\0" * 2048)
        done = subprocess.run([sys.executable, str(REPORT), folder, str(program_file), *options],
                              capture_output=True, text=True,
                              env=dict(os.environ, LC_ALL="C.UTF-8"))
    if done.returncode:
        raise AssertionError(done.stderr)
    return done.stdout.splitlines()


def summary_rows(lines):
    """Figure -> verdict cell, from the table the file opens with."""
    table = []
    for line in lines[2:]:
        if not line.startswith("|"):
            break
        table.append([cell.strip() for cell in line.strip("|").split("|")])
    return {row[0]: row[3] for row in table[2:]}


class SummaryTest(unittest.TestCase):
    MACHINE = {"machine": "a test machine", "measured": "today, commit abc1234"}

    def test_verdicts_follow_the_targets_and_peers(self):
        # (figure, studio − floor ready, editor − floor ready, studio ÷ peer, figure's row,
        # verdict): the studio's own share is what it adds to the floor with the editor.
        studio_row = "Studio start-up (ready) − (floor + editor)"
        editor_row = "Editor start-up (ready): floor + editor − floor"
        cases = [
            ("studio within 25 ms", 75, 50, 0.9, studio_row, "met"),
            ("studio over 25 ms", 76, 50, 0.9, studio_row, "**missed**"),
            ("editor within 60 ms", 80, 60, 0.9, editor_row, "met"),
            ("editor over 60 ms", 80, 61, 0.9, editor_row, "**missed**"),
            ("studio slower than the peer", 20, 50, 1.1,
             "Start-up: studio ÷ MiniBrowser --enable-sandbox, same page with the editor",
             "**missed**"),
        ]
        for name, studio_gap, editor_gap, ratio, row, expected in cases:
            with self.subTest(name):
                rows = summary_rows(render({"peers.json": peers(studio_gap, editor_gap, ratio),
                                            "machine.json": self.MACHINE}))
                self.assertEqual(rows[row], expected)
        rows = summary_rows(render({"peers.json": peers(20, 50, 0.9),
                                    "machine.json": self.MACHINE}))
        # The studio adds 11 MiB to the floor, the editor 17 of them: 17 > 16 MiB, −6 ≤ 12 MiB.
        self.assertEqual(rows["Studio memory (own set) − (floor + editor)"], "met")
        self.assertEqual(rows["Editor memory (own set): floor + editor − floor"], "**missed**")

    def test_the_file_opens_with_the_summary_and_the_machine_then_the_details(self):
        lines = render({"peers.json": peers(20, 50, 0.9), "typing_webkit.json": typing(),
                        "machine.json": self.MACHINE})
        self.assertEqual(lines[0], "# Benchmark results")
        self.assertTrue(lines[2].startswith("| Figure |"))
        text = "\n".join(lines)
        self.assertIn("Machine: a test machine. Measured today, commit abc1234", " ".join(lines))
        headings = [line for line in lines if line.startswith("## ")]
        self.assertEqual(headings[0], "## Start-up and memory")
        self.assertEqual(headings[-1], "## Earlier experiments")
        self.assertLess(text.index("| Figure |"), text.index("## Start-up and memory"))
        rows = summary_rows(lines)
        self.assertEqual(rows["Typing a letter: studio − bare text area at 200 lines"], "met")
        self.assertEqual(rows["Typing an Enter: studio − bare text area at 200 lines"],
                         "**missed**")
        self.assertEqual(rows["A burst of 50 letters settles after the last key"], "met")

    def test_prose_is_wrapped_and_tables_are_not(self):
        lines = render({"peers.json": peers(20, 50, 0.9), "typing_webkit.json": typing(),
                        "machine.json": self.MACHINE})
        long = [line for line in lines if len(line) > 101 and not line.startswith("|")]
        self.assertEqual(long, [])

    def test_a_quick_run_says_its_figures_are_not_results(self):
        lines = render({"peers.json": peers(20, 50, 0.9), "machine.json": self.MACHINE},
                       "--quick")
        self.assertIn("not results", " ".join(lines[:4]))
        self.assertNotIn("not results", " ".join(render({"machine.json": self.MACHINE})))

    def test_parts_that_did_not_run_are_left_out(self):
        lines = render({"machine.json": self.MACHINE})
        self.assertEqual(list(summary_rows(lines)), ["Stripped program"])
        self.assertNotIn("## Start-up and memory", lines)


if __name__ == "__main__":
    unittest.main()
