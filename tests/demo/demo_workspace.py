"""Paths of the sample workspace and helpers to run its programs."""

import os
import subprocess
import sys

# Importing the workspace's modules must not leave __pycache__ folders in it.
sys.dont_write_bytecode = True

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WORKSPACE = os.path.join(REPO, "demo")
ENCODER = os.path.join(WORKSPACE, "Desktop", "JEX", "jex")
GPU_BENCH_SOURCE = os.path.join(WORKSPACE, "tools", "gpu_bench.c")
ORCHESTRATOR = os.path.join(WORKSPACE, "tools", "cluster_orchestrator.py")
DEFAULT_NODES_FILE = os.path.join(WORKSPACE, "tools", "cluster_nodes.conf")

sys.path.insert(0, os.path.dirname(ENCODER))
sys.path.insert(0, os.path.dirname(ORCHESTRATOR))

# Generous bounds: they only stop a hung child from hanging the test run.
CHILD_TIMEOUT_SECONDS = 60


def run(args, env=None, cwd=None):
    """Runs a child with no input and returns the completed process."""
    return subprocess.run(
        args,
        stdin=subprocess.DEVNULL,
        capture_output=True,
        text=True,
        env=env,
        cwd=cwd,
        timeout=CHILD_TIMEOUT_SECONDS,
    )


def run_encoder(*args, env=None):
    """Runs the encoder the way the studio does: through python3."""
    return run(["python3", ENCODER, *args], env=env, cwd=WORKSPACE)
