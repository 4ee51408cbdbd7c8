"""The real studio in a Wayland session: a headless weston and no X display at all.

Nothing drives the page here: the studio is watched from outside. Its page calls the host at
load (cluster status, then, once that answer has arrived, the benchmark), and stand-in tools on
PATH write down each call, so the files they leave tell that the window opened, the page ran, a
bridge call was answered and commands ran. The studio is then asked to end with SIGTERM.
"""

import contextlib
import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from harness import wait_for

STUDIO = os.environ.get("JEX_STUDIO", "")
BENCH_EXECUTABLE = "/tmp/gpu_bench"
DASHBOARD_PERIOD_S = 30  # the page refreshes its dashboard this often

# Records its arguments and the studio's ignored signals (its parent's), and answers as the
# orchestrator does for one node online.
FAKE_PYTHON = """#!/bin/sh
echo "$*" >> "$JEX_TEST_LOG/python3.log"
grep SigIgn /proc/$PPID/status >> "$JEX_TEST_LOG/studio-signals.log"
echo 'node-1 ONLINE'
"""

# Records its arguments and "builds" a benchmark that records its own run; like a compiler, it
# fails and builds nothing when its source (the last argument) is missing.
FAKE_CC = """#!/bin/sh
echo "$*" >> "$JEX_TEST_LOG/cc.log"
for source; do :; done
[ -f "$source" ] || { echo "cc: error: $source: No such file or directory" >&2; exit 1; }
printf '#!/bin/sh\\ntouch "$JEX_TEST_LOG/bench-ran"\\necho "GPU_BENCH: 5 GFLOPS"\\n' > /tmp/gpu_bench
chmod 755 /tmp/gpu_bench
"""

# Stands in for the application object failing to run, as when it cannot register.
FAILING_RUN_SHIM = r"""
#include <stdio.h>
int g_application_run(void* app, int argc, char** argv) {
    (void)app; (void)argc; (void)argv;
    fputs("Failed to register: refused by the test\n", stderr);
    return 1;
}
"""


def read(path):
    with contextlib.suppress(OSError), open(path) as source:
        return source.read()
    return ""


class Weston:
    """A headless weston on a socket of its own, in a private runtime directory."""

    def __enter__(self):
        self.runtime_dir = tempfile.mkdtemp(prefix="jex-wayland-")  # 0700, as Wayland wants
        self.socket = "jex-test-wayland"
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["XDG_RUNTIME_DIR"] = self.runtime_dir
        self.log = open(os.path.join(self.runtime_dir, "weston.log"), "w")
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", f"--socket={self.socket}",
             "--width=1600", "--height=1000", "--idle-time=0"],
            env=env, stdout=self.log, stderr=subprocess.STDOUT)
        if not wait_for(lambda: os.path.exists(os.path.join(self.runtime_dir, self.socket)), 20):
            self.__exit__()
            raise RuntimeError("weston did not start: " + read(self.log.name))
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.log.close()
        shutil.rmtree(self.runtime_dir, ignore_errors=True)


class WaylandTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.weston = Weston().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.weston.__exit__()

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="jex-wayland-test-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.logs = self.path("logs")
        self.workdir = self.path("workspace")
        bin_dir = self.path("bin")
        for folder in (self.logs, self.workdir, bin_dir, self.path("home")):
            os.mkdir(folder)
        for name, script in (("python3", FAKE_PYTHON), ("cc", FAKE_CC)):
            with open(os.path.join(bin_dir, name), "w") as out:
                out.write(script)
            os.chmod(os.path.join(bin_dir, name), 0o755)
        self.remove_bench()
        self.addCleanup(self.remove_bench)

        home = self.path("home")
        self.env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.env.update({
            "WAYLAND_DISPLAY": self.weston.socket,
            "XDG_RUNTIME_DIR": self.weston.runtime_dir,
            "PATH": bin_dir + os.pathsep + os.environ["PATH"],
            "JEX_TEST_LOG": self.logs,
            # No session bus: GTK would start dbus-launch, whose helpers outlive the program.
            "DBUS_SESSION_BUS_ADDRESS": "disabled:",
            "NO_AT_BRIDGE": "1",
            "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "TMPDIR": self.tmp,
        })

    def path(self, name):
        return os.path.join(self.tmp, name)

    def log(self, name):
        return read(os.path.join(self.logs, name))

    @staticmethod
    def remove_bench():
        with contextlib.suppress(FileNotFoundError):
            os.remove(BENCH_EXECUTABLE)

    def start(self, ignore_sigchld=False, env=None):
        def child_setup():
            if ignore_sigchld:  # as some launchers start programs
                signal.signal(signal.SIGCHLD, signal.SIG_IGN)

        studio = subprocess.Popen([STUDIO], cwd=self.workdir, env=env or self.env,
                                  preexec_fn=child_setup, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)

        def stop():
            if studio.poll() is None:
                studio.kill()
            studio.communicate(timeout=30)
        self.addCleanup(stop)
        return studio

    def end(self, studio):
        """Asks the studio to end as a session does, and answers its status and error output."""
        studio.send_signal(signal.SIGTERM)
        _, stderr = studio.communicate(timeout=60)
        return studio.returncode, stderr

    def test_opens_answers_runs_commands_and_ends_with_zero(self):
        os.mkdir(os.path.join(self.workdir, "tools"))
        with open(os.path.join(self.workdir, "tools", "gpu_bench.c"), "w") as out:
            out.write("int main(void) { return 0; }\n")
        # Started with SIGCHLD ignored: the studio must still learn how its tools ended.
        studio = self.start(ignore_sigchld=True)

        # The benchmark is asked for only once the cluster status answer has reached the page.
        ran = wait_for(lambda: os.path.exists(os.path.join(self.logs, "bench-ran")), 90)
        self.assertTrue(ran, f"no benchmark run; python3 calls: {self.log('python3.log')!r}, "
                             f"cc calls: {self.log('cc.log')!r}, studio running: "
                             f"{studio.poll() is None}")
        self.assertEqual(self.log("python3.log").splitlines()[0],
                         "tools/cluster_orchestrator.py status")
        self.assertIn("-o /tmp/gpu_bench tools/gpu_bench.c", self.log("cc.log"))

        ignored = int(self.log("studio-signals.log").splitlines()[0].split(":")[1], 16)
        self.assertEqual(ignored & (1 << (signal.SIGCHLD - 1)), 0, "SIGCHLD is still ignored")

        status, stderr = self.end(studio)
        self.assertEqual(status, 0, stderr)

    def test_without_a_benchmark_source_a_leftover_executable_never_runs(self):
        # Left by an earlier run in another folder; this workspace has no tools/ at all. It notes
        # who ran it: on a shared machine another studio may run it too.
        runners = self.path("leftover-runners")
        with open(BENCH_EXECUTABLE, "w") as out:
            out.write(f"#!/bin/sh\necho $PPID >> '{runners}'\necho 'GPU_BENCH: 87.5 GFLOPS'\n")
        os.chmod(BENCH_EXECUTABLE, 0o755)
        studio = self.start()

        # The benchmark call of the first refresh is answered before the second refresh's
        # first call runs: commands run one at a time, in order.
        refreshed = wait_for(lambda: len(self.log("python3.log").splitlines()) >= 2,
                             DASHBOARD_PERIOD_S + 60)
        self.assertTrue(refreshed, f"no second refresh: {self.log('python3.log')!r}")
        self.assertNotIn(str(studio.pid), read(runners).split(), "the leftover executable ran")
        self.assertEqual(self.log("cc.log"), "")

        status, stderr = self.end(studio)
        self.assertEqual(status, 0, stderr)

    def test_without_a_display_it_fails_with_101_and_names_both_variables(self):
        # (WAYLAND_DISPLAY, texts the reason must hold)
        cases = [(None, ["WAYLAND_DISPLAY", "DISPLAY"]),
                 ("no-such-socket", ["WAYLAND_DISPLAY=no-such-socket"])]
        for wayland_display, details in cases:
            with self.subTest(wayland_display=wayland_display):
                env = dict(self.env)
                env.pop("WAYLAND_DISPLAY")
                if wayland_display is not None:
                    env["WAYLAND_DISPLAY"] = wayland_display
                studio = self.start(env=env)
                _, stderr = studio.communicate(timeout=60)
                self.assertEqual(studio.returncode, 101, stderr)
                self.assertIn("error while running JEX Studio: ", stderr)
                for detail in details:
                    self.assertIn(detail, stderr)

    def test_an_application_that_fails_to_run_ends_with_101(self):
        shim_source = self.path("failing_run.c")
        with open(shim_source, "w") as out:
            out.write(FAILING_RUN_SHIM)
        shim = self.path("failing_run.so")
        subprocess.run(["/usr/bin/cc", "-shared", "-fPIC", "-o", shim, shim_source], check=True)
        studio = self.start(env=dict(self.env, LD_PRELOAD=shim))
        _, stderr = studio.communicate(timeout=60)
        self.assertEqual(studio.returncode, 101, stderr)
        self.assertIn("error while running JEX Studio: ", stderr)


if __name__ == "__main__":
    unittest.main()
