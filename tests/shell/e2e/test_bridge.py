"""Page calls through hostBridge: permission check, dispatch, answers and their order."""

import os
import time
import unittest

from harness import Studio, StudioTestCase, VERSION, fake_program, wait_for

# Stands in for the Python interpreter: the orchestrator call prints a text that a careless
# bridge would cut or mangle (a NUL, non-ASCII, line feeds); the encoder call echoes its
# arguments and the scratch file, or its environment when the source is "print-env"; a source
# starting "slow-f" fails after 1.5 s, one starting "quick-" succeeds at once. A file "delay" in
# the working directory slows it down.
FAKE_PYTHON = r"""
[ -f delay ] && sleep "$(cat delay)"
case "$2:$(head -c 6 "$3" 2>/dev/null)" in
encode:slow-f) sleep 1.5; echo "jex_gui_input.c:1:9: error: expected ';'" >&2; exit 1 ;;
encode:quick-) echo '{"functions": 1, "loops": 0, "lines_in": 1, "lines_out": 1, "jex_size": 9, "binary_size": 9, "compile_time": 0.1}'; exit 0 ;;
esac
[ "$2" = encode ] && [ "$(cat "$3")" = print-env ] && { env; exit 0; }
if [ "$2" = status ]; then printf 'nodes: 3\nnul:\000:end \342\234\223\n'; exit 0; fi
printf '%s|' "$@"; cat "$3"
"""


class BridgeTest(StudioTestCase):
    @classmethod
    def make_studio(cls, display):
        studio = Studio(display, env={"JEX_INHERITED": "kept"})
        cls.bin = os.path.join(studio.tmp, "bin")
        fake_program(cls.bin, "python3", FAKE_PYTHON)
        studio.path_prepend = cls.bin
        return studio

    def test_watch_shows_only_the_newest_encode(self):
        # A half-typed line is sent, then the corrected text while the first is still out: the
        # first encode's failure answers last and must not land in the log or the editor.
        set_source = ("const editor = document.getElementById('code-input');"
                      "editor.value = arguments[0];"
                      "editor.dispatchEvent(new Event('input'));")
        self.studio.click("#watch-toggle")
        try:
            self.studio.execute(set_source, "slow-failing(")
            self.assertTrue(wait_for(lambda: "\u26a1 Encoding..." in self.log_texts(), 5))
            self.studio.execute(set_source, "quick-fixed();")
            self.assertTrue(wait_for(lambda: "\n\u2705 Transpilation complete!" in self.log_texts(),
                                     10), self.log_texts())
            time.sleep(2)  # the slow encode has long answered by now
            self.assertFalse([text for text in self.log_texts() if text.startswith("Error: ")],
                             self.log_texts())
            self.assertEqual(self.studio.execute(
                "return document.getElementById('status-text').className"), "success")
        finally:
            self.studio.click("#watch-toggle")

    def log_texts(self):
        return [text for text, _ in self.studio.log_lines()]

    def test_answers(self):
        # (command and arguments, how the promise settles, its value)
        cases = [
            (["get_jex_version"], "resolved", VERSION),
            (["get_jex_version", {"unused": 1}], "resolved", VERSION),
            (["get_cluster_status"], "resolved", "nodes: 3\nnul:\0:end \u2713\n"),
            (["Get_jex_version"], "rejected", "Command Get_jex_version not found"),
            (["GET_JEX_VERSION"], "rejected", "Command GET_JEX_VERSION not found"),
            (["no_such_command", {}], "rejected", "Command no_such_command not found"),
            (["shell.event_listen", {"event": "x"}], "rejected",
             "Command shell.event_listen not allowed by ACL"),
            (["shell.window_close"], "rejected", "Command shell.window_close not allowed by ACL"),
        ]
        for call, state, value in cases:
            with self.subTest(call=call):
                self.assertEqual(self.studio.invoke(*call), [state, "string", value])

    def test_arguments_reach_the_command(self):
        scratch_echo = self.studio.invoke("transpile_code", {"input": "int x;", "extra": [1]})
        self.assertEqual(scratch_echo[:2], ["resolved", "string"])
        location, verb, _scratch, flag, source = scratch_echo[2].split("|")
        self.assertEqual((location, verb, flag, source), ("Desktop/JEX/jex", "encode", "--json",
                                                          "int x;"))

    def test_argument_errors_are_rejections_with_a_string(self):
        # A missing object, an object without the key and a byte buffer all reach the command,
        # which names what it got.
        cases = [
            ("hostBridge.invoke('transpile_code')", "missing required key input"),
            ("hostBridge.invoke('transpile_code', {input: 5})", "invalid type: integer `5`"),
            ("hostBridge.invoke('transpile_code', new Uint8Array([1, 2, 3]))",
             "the IPC call used a bytes payload"),
            ("hostBridge.invoke('transpile_code', new Uint8Array([1, 2, 3]).buffer)",
             "the IPC call used a bytes payload"),
        ]
        for expression, reason in cases:
            with self.subTest(expression=expression):
                state, kind, text = self.studio.execute_async(
                    expression + ".then((v) => done(['resolved', typeof v, v]),"
                                 " (e) => done(['rejected', typeof e, e]));")
                self.assertEqual((state, kind), ("rejected", "string"))
                self.assertIn(reason, text)

    def test_arguments_that_are_not_json_are_rejected_as_strings(self):
        state, kind, _ = self.studio.execute_async(
            "const cyclic = {}; cyclic.self = cyclic;"
            "hostBridge.invoke('get_jex_version', cyclic).then("
            "  (v) => done(['resolved', typeof v, v]), (e) => done(['rejected', typeof e, e]));")
        self.assertEqual((state, kind), ("rejected", "string"))

    def test_outside_programs_inherit_the_environment_unchanged(self):
        state, _, text = self.studio.invoke("transpile_code", {"input": "print-env"})
        self.assertEqual(state, "resolved")
        variables = dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
        self.assertEqual(variables.get("JEX_INHERITED"), "kept")
        self.assertEqual(variables.get("DISPLAY"), self.display.name)

    def test_calls_are_answered_one_at_a_time_in_order(self):
        with open(os.path.join(self.studio.workdir, "delay"), "w") as delay:
            delay.write("0.5")
        try:
            order = self.studio.execute_async("""
                const settled = [];
                const note = (name) => () => settled.push(name);
                Promise.all([
                    hostBridge.invoke('get_cluster_status').then(note('slow'), note('slow')),
                    hostBridge.invoke('get_jex_version').then(note('version'), note('version')),
                    hostBridge.invoke('nope').then(note('unknown'), note('unknown')),
                ]).then(() => done(settled));
            """)
        finally:
            os.remove(os.path.join(self.studio.workdir, "delay"))
        self.assertEqual(order, ["slow", "version", "unknown"])


if __name__ == "__main__":
    unittest.main()
