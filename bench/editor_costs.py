#!/usr/bin/env python3
"""Where the editor's start-up time goes, measured in the studio's own page: its bundle parsed,
run (module set-up and the editor built over the text area), laid out and drawn.

In each of N fresh studios (WebDriver, page world): the bundle's text is sent twice in turn with
a comment of the same length, once inside a function that is never called, so the difference
between the two calls' gaps is what parsing the bundle costs the page; then the bundle is run over
a second text area holding the page's start text (the first editor hidden), timed with the page's
clock: run (everything the bundle's script does: its modules set up, the editor built). Each source is made unique per call so that no parse is reused. Before that,
in the same studio, a 10,000-line text and one of 20 MiB are put into the editor the way the host
puts an opened file's text (the `jex-editor:set-text` event), timed until the next frame: the
page's share of opening a file; and a line of one long name (100 kB, 1 MB).

Usage: editor_costs.py --studio PATH --bundle build-bench/host/shell/editor.js [--runs N]
                       [--nice N] [--json OUT]
"""

import argparse
import gzip
import json
import os
import statistics
import sys
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(TOP / "tests"))

GAP = "return performance.now();"

# A whole text put in the way the host puts an opened file's (the document script's
# `jex-editor:set-text` event, a fresh history), timed until the next frame is done. The text is
# the given one repeated `times` times.
SET_TEXT = """
const text = arguments[0].repeat(arguments[1]);
const detail = JSON.stringify({ text, history: 'fresh' });
const start = performance.now();
document.dispatchEvent(new CustomEvent('jex-editor:set-text', { detail }));
const set = performance.now();
requestAnimationFrame(() => setTimeout(() => done({
  set_ms: set - start, shown_ms: performance.now() - start, bytes: text.length }), 0));
"""

RUN = """
const old = document.getElementById('code-editor');
const oldArea = document.getElementById('code-input');
const area = document.createElement('textarea');
area.id = 'code-input';
area.placeholder = oldArea.placeholder;
area.value = arguments[0];
oldArea.removeAttribute('id');
old.id = 'code-editor-old';
old.style.display = 'none';
oldArea.before(area);
const before = performance.now();
BUNDLE
const ran = performance.now();
done({ run_ms: ran - before });
"""


def texts():
    from typing_webkit import c_source
    ten = c_source(10000)
    # One long name on a line, as minified or generated C has.
    name = lambda size: ("int " + "a" * size + " = 1;\n", 1)
    return {"10000_lines": (ten, 1), "20_mib": (ten, round(20 * 1024 * 1024 / len(ten))),
            "name_100_kb": name(100_000), "name_1_mb": name(1_000_000)}


def parse_gap(studio, body, runs):
    """Median gap (ms, page clock) between the end of one call and the start of the next whose
    body is `body`, each call's text made unique."""
    gaps = []
    for i in range(runs):
        end = studio.execute(GAP)
        start = studio.execute(f"/* {os.getpid()} {i} {end} */ const at = performance.now();"
                               f"\n{body}\nreturn at;")
        gaps.append(start - end)
    return statistics.median(gaps)


def measure(studio_path, bundle, runs):
    from studio_driver import Display, Studio
    results, names = [], set()
    global TEXTS
    TEXTS = texts()
    with Display() as display:
        for run in range(runs):
            with Studio(display, studio=studio_path) as studio:
                unused = f"function unused{run}() {{\n{bundle}\n}}"
                comment = "/*" + "x" * (len(unused) - 4) + "*/"
                parse = parse_gap(studio, unused, 5) - parse_gap(studio, comment, 5)
                start_text = studio.execute("return document.getElementById('code-input').value")
                elements = studio.execute(
                    "return [document.getElementById('code-editor').querySelectorAll('*').length,"
                    " document.querySelectorAll('*').length]")
                # What else keeps the page drawing while nothing happens: running animations.
                animations = studio.execute(
                    "return document.getAnimations().filter(a => a.playState === 'running')"
                    ".map(a => { const t = a.effect && a.effect.target;"
                    "  return (t ? (t.id ? '#' + t.id : t.tagName.toLowerCase() + '.' +"
                    "    String(t.className).split(' ')[0]) : '?') + ' ' + (a.animationName || ''); })")
                # Put texts first: the second editor below would answer the event too.
                sets = {}
                for name, (text, times) in TEXTS.items():
                    sets[name] = studio.execute_async(SET_TEXT, text, times, timeout=120)
                got = studio.execute_async(RUN.replace("BUNDLE", f"/* run {run} */\n{bundle}"),
                                           start_text)
                got["parse_ms"] = parse
                got["editor_elements"], got["page_elements"] = elements
                got["running_animations"] = len(animations)
                names.update(animations)
                for name, row in sets.items():
                    got[f"set_text_{name}_ms"] = row["set_ms"]
                    got[f"shown_{name}_ms"] = row["shown_ms"]
                    got[f"bytes_{name}"] = row["bytes"]
                results.append(got)
                print(f"run {run + 1}: " + ", ".join(f"{k} {v:.1f}" for k, v in got.items()),
                      file=sys.stderr)
    return results, sorted(names)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--studio", required=True)
    parser.add_argument("--bundle", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--nice", type=int, default=0)
    parser.add_argument("--json")
    args = parser.parse_args()
    if args.nice:
        os.nice(-args.nice)
    studio = str(Path(args.studio).resolve())
    os.environ["JEX_STUDIO"] = studio
    bundle = Path(args.bundle).read_text()
    runs, animations = measure(studio, bundle, args.runs)
    keys = [k for k in runs[0]]
    result = {"bundle_bytes": len(bundle.encode()),
              "bundle_gzip_bytes": len(gzip.compress(bundle.encode(), 9)),
              "medians": {k: statistics.median(r[k] for r in runs) for k in keys},
              "running_animations": animations, "runs": runs, "load_average": os.getloadavg()[0], "nice": args.nice}
    text = json.dumps(result, indent=2)
    if args.json:
        Path(args.json).write_text(text)
    print(text)


if __name__ == "__main__":
    main()
