"""The page files as the web view receives them from the page origin."""

import base64
import hashlib
import unittest

from harness import StudioTestCase

FETCH = """
fetch(arguments[0]).then(async (response) => done({
    status: response.status,
    type: response.headers.get('content-type'),
    policy: response.headers.get('content-security-policy'),
    bytes: Array.from(new Uint8Array(await response.arrayBuffer())),
}), (error) => done({error: String(error)}));
"""


class PageFilesTest(StudioTestCase):
    def fetch(self, path):
        answer = self.studio.execute_async(FETCH, path)
        self.assertNotIn("error", answer, path)
        answer["bytes"] = bytes(answer["bytes"])
        return answer

    def test_documents_carry_the_policy_and_the_other_files_do_not(self):
        # (request path, content type, whether a policy header comes with it)
        cases = [
            ("/", "text/html", True),
            ("/index.html", "text/html", True),
            ("/index", "text/html", True),
            ("/no/such/file", "text/html", True),
            ("/styles.css", "text/css", False),
            ("/styles.css?v=2#top", "text/css", False),
            ("/main.js", "text/javascript", False),
            ("/main%2Ejs", "text/javascript", False),
            ("/Main.js", "text/html", True),
        ]
        for path, content_type, has_policy in cases:
            with self.subTest(path=path):
                answer = self.fetch(path)
                self.assertEqual(answer["status"], 200)
                self.assertEqual(answer["type"], content_type)
                self.assertEqual(answer["policy"] is not None, has_policy)
                self.assertGreater(len(answer["bytes"]), 0)

    def test_fallbacks_serve_the_same_bytes_as_the_file(self):
        self.assertEqual(self.fetch("/main%2Ejs")["bytes"], self.fetch("/main.js")["bytes"])
        self.assertEqual(self.fetch("/Main.js")["bytes"], self.fetch("/index.html")["bytes"])

    def test_policy_lists_the_hash_of_the_served_script(self):
        policy = self.fetch("/index.html")["policy"]
        script = self.fetch("/main.js")["bytes"]
        digest = base64.b64encode(hashlib.sha256(script).digest()).decode()
        directives = {part.split()[0]: part.split()[1:] for part in policy.split(";")}
        self.assertEqual(set(directives), {"default-src", "script-src", "style-src"})
        self.assertEqual(directives["default-src"], ["'self'"])
        self.assertEqual(directives["script-src"],
                         ["'self'", "'unsafe-inline'", f"'sha256-{digest}'"])
        self.assertEqual(directives["style-src"], ["'self'", "'unsafe-inline'"])


if __name__ == "__main__":
    unittest.main()
