"""The studio built around a probe page (tests/shell/probe_page), which records what its script
finds at the moment it starts."""

import os
import unittest

from harness import Studio, StudioTestCase, VERSION, wait_for

PROBE = os.environ.get("JEX_STUDIO_PROBE", "")


class ProbePageTest(StudioTestCase):
    @classmethod
    def make_studio(cls, display):
        return Studio(display, studio=PROBE)

    def probe(self):
        return self.studio.execute("return window.probe")

    def test_host_bridge_exists_before_the_page_script_runs(self):
        probe = self.probe()
        self.assertEqual((probe["bridgeAtStart"], probe["invokeAtStart"]), ("object", "function"))

    def test_a_call_made_as_the_page_script_starts_is_answered(self):
        self.assertEqual(wait_for(lambda: self.probe()["versionAtStart"], 10), VERSION)

    def test_inline_scripts_are_blocked_by_the_policy(self):
        self.assertIs(self.probe()["inlineScriptRan"], False)


if __name__ == "__main__":
    unittest.main()
