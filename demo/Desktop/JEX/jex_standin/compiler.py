"""Compiling the source with the system C compiler, timed and measured."""

import os
import subprocess
import tempfile
import time

COMPILER = "cc"
COMPILE_FLAGS = ["-O2"]


class CompileError(Exception):
    def __init__(self, diagnostics):
        super().__init__(diagnostics)
        self.diagnostics = diagnostics


def run_compiler(args):
    try:
        return subprocess.run(
            [COMPILER] + args,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
        )
    except OSError as err:
        raise CompileError(f"jex: cannot run the C compiler '{COMPILER}': {err}\n") from err


def compile_source(source_path, link):
    """Compiles the source with `cc -O2` in a scratch directory.

    Returns (seconds, size in bytes of what was built, compiler warnings).
    Raises CompileError holding the compiler's diagnostics when it fails.
    """
    with tempfile.TemporaryDirectory(prefix="jex-build-") as scratch:
        obj = os.path.join(scratch, "unit.o")
        exe = os.path.join(scratch, "unit")
        started = time.perf_counter()
        result = run_compiler(COMPILE_FLAGS + ["-x", "c", "-c", source_path, "-o", obj])
        warnings = result.stderr + result.stdout
        if result.returncode != 0:
            raise CompileError(warnings.decode("utf-8", "replace"))
        built = obj
        if link:
            result = run_compiler(COMPILE_FLAGS + ["-o", exe, obj, "-lm"])
            warnings += result.stderr + result.stdout
            if result.returncode != 0:
                raise CompileError(warnings.decode("utf-8", "replace"))
            built = exe
        seconds = time.perf_counter() - started
        return seconds, os.path.getsize(built), warnings.decode("utf-8", "replace")
