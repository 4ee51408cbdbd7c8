"""The studio in the sample workspace, against the real tools: the stand-in encoder, the
benchmark built with the system compiler, and the orchestrator probing loopback nodes."""

import json
import os
import re
import shutil
import socket
import subprocess
import tempfile
import unittest

from harness import Studio, StudioTestCase, wait_for

DEMO = os.path.join(os.path.dirname(__file__), "..", "..", "..", "demo")

# The page's start text.
with open(os.path.join(os.path.dirname(__file__), "..", "..", "fixtures", "example_program.c"),
          encoding="utf-8") as _example:
    EXAMPLE = _example.read()


def closed_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]  # nothing listens once the socket is closed


class WorkspaceTest(StudioTestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace = tempfile.mkdtemp(prefix="jex-workspace-")
        shutil.copytree(DEMO, cls.workspace, dirs_exist_ok=True)
        # Two nodes answer, seven do not.
        cls.listeners = []
        ports = []
        for _ in range(2):
            listener = socket.socket()
            listener.bind(("127.0.0.1", 0))
            listener.listen(16)
            cls.listeners.append(listener)
            ports.append(listener.getsockname()[1])
        ports += [closed_port() for _ in range(7)]
        nodes = os.path.join(cls.workspace, "test-nodes.conf")
        with open(nodes, "w") as out:
            out.writelines(f"node-{i + 1} 127.0.0.1:{port}\n" for i, port in enumerate(ports))
        cls.nodes = nodes
        cls.scratch_dir = os.path.join(cls.workspace, "scratch")
        os.mkdir(cls.scratch_dir)
        super().setUpClass()

    @classmethod
    def make_studio(cls, display):
        return Studio(display, workdir=cls.workspace,
                      env={"JEX_NODES_FILE": cls.nodes, "TMPDIR": cls.scratch_dir})

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        for listener in cls.listeners:
            listener.close()
        shutil.rmtree(cls.workspace, ignore_errors=True)

    def text_of(self, element_id):
        return self.studio.execute(f"return document.getElementById('{element_id}').textContent")

    def encode(self, source):
        # Typed as a person would: the editor indents each new line itself.
        typed = "\n".join(line.lstrip(" ") for line in source.split("\n"))
        self.studio.type_into("#code-input", typed)
        self.assertEqual(self.studio.execute(
            "return document.getElementById('code-input').value"), source)
        self.studio.click("#encode-btn")
        finished = wait_for(lambda: self.text_of("status-text") in ("Complete", "Failed"), 60)
        self.assertTrue(finished, f"encode did not finish: {self.studio.log_lines()}")

    def test_dashboard_shows_what_the_tools_report(self):
        wait_for(lambda: self.text_of("gpu-gflops") != "...", 60)
        self.assertEqual(self.text_of("cluster-count"), "2")
        self.assertEqual(self.text_of("node-list"), "2/9 nodes online")
        gflops = self.text_of("gpu-gflops")
        self.assertRegex(gflops, r"^\d+(\.\d+)?$")
        self.assertGreater(float(gflops), 0)

    def test_encode_shows_the_encoders_own_figures(self):
        self.encode(EXAMPLE)
        self.assertEqual(self.text_of("status-text"), "Complete")
        # The scratch file holds the source as typed; the stand-in, run by hand on it, must
        # give the figures the page shows.
        # (in the studio's own folder inside TMPDIR).
        folders = os.listdir(self.scratch_dir)
        self.assertEqual(len(folders), 1, folders)
        scratch = os.path.join(self.scratch_dir, folders[0], "jex_gui_input.c")
        with open(scratch) as written:
            self.assertEqual(written.read(), EXAMPLE)
        expected = json.loads(subprocess.run(
            ["python3", "Desktop/JEX/jex", "encode", scratch, "--json"], cwd=self.workspace,
            check=True, capture_output=True, text=True).stdout)

        lines = [text for text, _ in self.studio.log_lines()]
        self.assertIn("\n✅ Transpilation complete!", lines)
        self.assertEqual(expected["functions"], 2)
        shown = {m.group(1): m.group(2) for m in
                 (re.match(r"^\n?  (\S+):\s+(.*)$", line) for line in lines) if m}
        self.assertEqual(shown["Functions"], str(expected["functions"]))
        self.assertEqual(shown["Loops"], str(expected["loops"]))
        self.assertEqual(shown["Lines"], f"{expected['lines_in']} C → {expected['lines_out']} .v")
        self.assertEqual(shown[".jex"], f"{expected['jex_size']} bytes")
        self.assertEqual(shown["Binary"], f"{expected['binary_size']} bytes")
        self.assertRegex(shown["Time"], r"^\d+(\.\d+)?s$")

    def test_encode_of_broken_source_shows_the_compilers_diagnostic(self):
        self.encode("int main( {\n    return 0;\n}")
        self.assertEqual(self.text_of("status-text"), "Failed")
        errors = [text for text, kind in self.studio.log_lines() if kind == "error"]
        self.assertEqual(len(errors), 1, self.studio.log_lines())
        self.assertTrue(errors[0].startswith("Error: Compilation failed: "), errors[0])
        self.assertRegex(errors[0], r"error: ")


if __name__ == "__main__":
    unittest.main()
