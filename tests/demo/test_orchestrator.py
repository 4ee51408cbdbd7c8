"""The cluster orchestrator: probes the listed nodes and reports each one."""

import os
import socket
import tempfile
import unittest

from cluster_orchestrator import NODES_FILE_VARIABLE
from demo_workspace import DEFAULT_NODES_FILE, ORCHESTRATOR, run

LOOPBACK = "127.0.0.1"


def online_lines(output):
    """The lines the dashboard counts: those holding the word ONLINE."""
    return [line for line in output.split("\n") if "ONLINE" in line]


def closed_port():
    """A loopback port with nothing listening on it."""
    with socket.socket() as probe:
        probe.bind((LOOPBACK, 0))
        return probe.getsockname()[1]


class Orchestrator(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="nodes-test-")
        self.nodes_file = os.path.join(self._dir.name, "nodes.conf")
        self.sockets = []

    def tearDown(self):
        for sock in self.sockets:
            sock.close()
        self._dir.cleanup()

    def listener(self, backlog=8):
        sock = socket.socket()
        self.sockets.append(sock)
        sock.bind((LOOPBACK, 0))
        sock.listen(backlog)
        return sock.getsockname()[1]

    def status(self, nodes_text=None, *, env_file=None):
        """Runs `status` against `nodes_text` (or the file `env_file` names)."""
        if nodes_text is not None:
            with open(self.nodes_file, "w", encoding="utf-8") as f:
                f.write(nodes_text)
            env_file = self.nodes_file
        env = dict(os.environ)
        env.pop(NODES_FILE_VARIABLE, None)
        if env_file is not None:
            env[NODES_FILE_VARIABLE] = env_file
        return run(["python3", ORCHESTRATOR, "status"], env=env)

    def node_line(self, output, name):
        lines = [line for line in output.splitlines() if line.split()[:1] == [name]]
        self.assertEqual(len(lines), 1, output)
        return lines[0]

    def test_listening_port_is_online_and_closed_port_offline(self):
        up, down = self.listener(), closed_port()
        done = self.status(
            "# two nodes on this machine\n"
            f"\nup    {LOOPBACK}:{up}   # someone listens here\n"
            f"down  {LOOPBACK}:{down}\n"
        )
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("ONLINE", self.node_line(done.stdout, "up"))
        down_line = self.node_line(done.stdout, "down")
        self.assertIn("OFFLINE", down_line)
        self.assertNotIn("ONLINE", down_line)
        self.assertEqual(online_lines(done.stdout), [self.node_line(done.stdout, "up")])

    def test_node_that_never_answers_is_offline(self):
        # A listener that never accepts, its queue filled: further connects hang
        # until the probe gives up. The child's timeout only guards the test run.
        port = self.listener(backlog=0)
        for _ in range(4):
            filler = socket.socket()
            self.sockets.append(filler)
            filler.settimeout(0.2)
            try:
                filler.connect((LOOPBACK, port))
            except OSError:
                pass
        done = self.status(f"silent {LOOPBACK}:{port}\n")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("OFFLINE", self.node_line(done.stdout, "silent"))
        self.assertEqual(online_lines(done.stdout), [])

    def test_every_node_gets_one_line(self):
        ports = [self.listener() for _ in range(5)] + [closed_port() for _ in range(7)]
        done = self.status("".join(f"n{i} {LOOPBACK}:{p}\n" for i, p in enumerate(ports)))
        self.assertEqual(done.returncode, 0, done.stderr)
        for i in range(len(ports)):
            expected = "ONLINE" if i < 5 else "OFFLINE"
            self.assertIn(expected, self.node_line(done.stdout, f"n{i}"))
        self.assertEqual(len(online_lines(done.stdout)), 5)

    def test_default_file_lists_nine_loopback_nodes(self):
        done = self.status()
        self.assertEqual(done.returncode, 0, done.stderr)
        node_lines = [
            line for line in done.stdout.splitlines() if " ONLINE " in line or " OFFLINE " in line
        ]
        self.assertEqual(len(node_lines), 9, done.stdout)
        for line in node_lines:
            self.assertIn(f" {LOOPBACK}:", line)
        with open(DEFAULT_NODES_FILE, encoding="utf-8") as f:
            self.assertIn(NODES_FILE_VARIABLE, f.read())

    def test_missing_nodes_file_is_an_error(self):
        absent = os.path.join(self._dir.name, "absent.conf")
        done = self.status(env_file=absent)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn(absent, done.stderr)
        self.assertEqual(online_lines(done.stdout), [])

    MALFORMED = [
        ("no port", "a 127.0.0.1\n", "HOST:PORT"),
        ("port not a number", "a 127.0.0.1:http\n", "port"),
        ("port zero", "a 127.0.0.1:0\n", "port"),
        ("port too large", "a 127.0.0.1:65536\n", "port"),
        ("three fields", "a 127.0.0.1:80 extra\n", "NAME HOST:PORT"),
        ("bad name", "a/b 127.0.0.1:80\n", "name"),
        ("name twice", "a 127.0.0.1:80\na 127.0.0.1:81\n", "twice"),
        ("the marker word in a name", "ONLINE-1 127.0.0.1:80\n", "online"),
        ("no nodes", "# nothing here\n\n", "no nodes"),
    ]

    def test_malformed_nodes_file_is_an_error(self):
        for label, text, reason in self.MALFORMED:
            with self.subTest(label):
                done = self.status(text)
                self.assertEqual(done.returncode, 1)
                self.assertIn(reason, done.stderr)
                self.assertIn(self.nodes_file, done.stderr)
                self.assertEqual(online_lines(done.stdout), [])

    def test_usage_error_exits_with_2(self):
        for args in ([], ["start"]):
            with self.subTest(args=args):
                done = run(["python3", ORCHESTRATOR, *args])
                self.assertEqual(done.returncode, 2)
                self.assertIn("usage:", done.stderr)


if __name__ == "__main__":
    unittest.main()
