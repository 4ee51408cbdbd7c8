"""The web view stays on the page origin: no navigation, window or frame elsewhere, and no
permission for anything."""

import http.server
import threading
import time
import unittest

from harness import StudioTestCase, wait_for


class CountingServer(http.server.ThreadingHTTPServer):
    """A loopback server that counts the requests that reach it."""

    def __init__(self):
        self.requests = 0
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.requests += 1
                self.send_response(200)
                self.end_headers()
                self.wfile.write(b"<p>outside</p>")

            def log_message(self, *args):
                pass

        super().__init__(("127.0.0.1", 0), Handler)


class NavigationTest(StudioTestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = CountingServer()
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.outside = f"http://127.0.0.1:{cls.server.server_address[1]}/"
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.server.shutdown()

    def test_nothing_outside_the_page_origin_is_loaded(self):
        # (what the page tries, as a script taking the outside address)
        attempts = [
            ("navigate", "location.href = arguments[0];"),
            ("new window", "window.open(arguments[0]);"),
            ("link in a new window",
             "const a = document.createElement('a'); a.href = arguments[0]; a.target = '_blank';"
             "document.body.appendChild(a); a.click();"),
            ("frame", "const f = document.createElement('iframe'); f.src = arguments[0];"
                      "document.body.appendChild(f);"),
            ("other scheme", "location.href = 'file:///etc/hostname';"),
        ]
        for name, script in attempts:
            with self.subTest(name):
                self.studio.execute(script, self.outside)
                time.sleep(0.5)
                self.assertEqual(self.studio.driver.current_url,
                                 "jex-studio://localhost/index.html")
                self.assertEqual(len(self.studio.driver.window_handles), 1)
                self.assertEqual(self.server.requests, 0)

    def test_navigation_within_the_page_origin_is_allowed(self):
        try:
            self.studio.execute("location.href = 'jex-studio://localhost/index.html?again';")
            wait_for(lambda: self.studio.driver.current_url.endswith("?again"), 10)
            self.assertEqual(self.studio.driver.current_url,
                             "jex-studio://localhost/index.html?again")
        finally:
            self.studio.driver.get("jex-studio://localhost/index.html")

    def test_permission_requests_are_denied(self):
        state = self.studio.execute_async(
            "navigator.geolocation.getCurrentPosition(() => done('granted'),"
            " (error) => done('denied ' + error.code));")
        self.assertEqual(state, "denied 1")


if __name__ == "__main__":
    unittest.main()
