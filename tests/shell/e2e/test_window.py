"""The window as the user first sees it: title, page area, size limits, bridge object."""

import unittest

from harness import StudioTestCase, wait_for


class WindowTest(StudioTestCase):
    def page_area(self):
        return self.studio.execute("return [window.innerWidth, window.innerHeight]")

    def test_title(self):
        self.assertEqual(self.studio.driver.title, "JEX Studio \u2014 Quorvane")

    def test_opens_the_start_page_with_a_page_area_of_1400_by_900(self):
        self.assertEqual(self.studio.driver.current_url, "jex-studio://localhost/index.html")
        self.assertEqual(self.page_area(), [1400, 900])

    def test_size_limits(self):
        # (requested window size, expected page area): never below 600 x 400, no maximum.
        # The window is taller than the page area by the menu bar.
        rect = self.studio.driver.get_window_rect()
        menu_height = rect["height"] - 900
        self.assertGreater(menu_height, 0)
        cases = [
            ((500, 300), (600, 400)),
            ((1000, 700 + menu_height), (1000, 700)),
            ((1580, 960 + menu_height), (1580, 960)),
        ]
        try:
            for (width, height), expected in cases:
                with self.subTest(requested=(width, height)):
                    self.studio.driver.set_window_rect(width=width, height=height)
                    # The web process learns the new size after the window has it.
                    wait_for(lambda: tuple(self.page_area()) == expected, 5)
                    self.assertEqual(tuple(self.page_area()), expected)
        finally:
            self.studio.driver.set_window_rect(width=1400, height=rect["height"])

    def test_host_bridge_is_a_frozen_global_that_cannot_be_replaced(self):
        result = self.studio.execute("""
            const before = window.hostBridge;
            try { window.hostBridge = {}; } catch (e) {}
            try { hostBridge.invoke = null; } catch (e) {}
            const descriptor = Object.getOwnPropertyDescriptor(window, 'hostBridge');
            return [window.hostBridge === before, typeof hostBridge.invoke,
                    Object.isFrozen(hostBridge), descriptor.writable, descriptor.configurable];
        """)
        self.assertEqual(result, [True, "function", True, False, False])

    def test_the_page_is_a_secure_context(self):
        self.assertIs(self.studio.execute("return window.isSecureContext"), True)


if __name__ == "__main__":
    unittest.main()
