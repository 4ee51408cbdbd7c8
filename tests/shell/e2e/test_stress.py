"""Many calls at once: every one is answered, in the order it was made, and nothing is lost."""

import unittest

from harness import Display, Studio, VERSION


class StressTest(unittest.TestCase):
    def test_ten_thousand_queued_calls_are_all_answered_in_order(self):
        with Display() as display, Studio(display) as studio:
            result = studio.execute_async("""
                const total = 10000;
                const settled = [];
                const calls = [];
                for (let i = 0; i < total; i++) {
                    // Every seventh call names no command, so rejections queue up too.
                    const name = i % 7 === 0 ? 'no_such_command' : 'get_jex_version';
                    calls.push(hostBridge.invoke(name).then(
                        (value) => settled.push([i, value]),
                        (error) => settled.push([i, error])));
                }
                Promise.all(calls).then(() => done(settled));
            """, timeout=300)
        self.assertEqual(len(result), 10000)
        self.assertEqual([i for i, _ in result], list(range(10000)))
        for i, answer in result:
            expected = "Command no_such_command not found" if i % 7 == 0 else VERSION
            self.assertEqual(answer, expected, f"call {i}")


if __name__ == "__main__":
    unittest.main()
