#!/usr/bin/env python3
"""Typing in the studio's own engine: the real studio against a bare text area, both WebKitGTK,
under Xvfb, with real keys.

A key goes to the X server through XTest, then the screen region of the editor's text is read
about every millisecond until its pixels change (bench/key_probe.c): the time from the key to the
first change is the figure. Rendering is Mesa's software path, so absolute figures are high; only
the comparison counts. Caret blinking is switched off in every window (gtk-cursor-blink in a
private GTK settings file for the text areas; the studio's editor draws its own caret, whose
animation is stopped by a style sheet added for the bench), so that only the key changes the
pixels.

Two windows are open at once and alternated in blocks of keys: the studio and the bare page,
shown by the start-up floor program (bench/floor.c, the studio's web-context settings) with a
page that holds just a text area at the studio's editor's place, size and style (the studio's own
styles.css, its wrap and spell-check settings). The studio is driven by WebDriver only to set its
text (through the hidden text area's `value`, which the editor answers) and to put the caret
(through the editor's Go to Line bar, opened by its `jex-editor:command` event, which puts the
caret at the start of the line and scrolls it into the middle of the view); the keys come from
outside. The studio's probed region is the editor's text right of its gutters; the bare page's,
its text area. Both get the same C text of 200, 3,000 and 10,000 lines; keys are typed at the
top, in the middle and at the end; letters and Enter. With 3,000 lines and the caret in the
middle, bursts of 50 letters (one every 6 ms) then measure how long each window takes to settle
after the last key.

With --editor NAME=BUNDLE, a further window shows that editor bundle (the studio's own, or a
variant of it built for an experiment) over a text area in the floor program, without the rest
of the studio, placed and typed into as the studio is: what the editor costs by itself.
--studio-css adds a style sheet to the page of the studio under WebDriver, for experiments.

With --virtual, a further window shows a prototype whose editing surface draws only the lines in
view (bench/virtual_editor.js), kept in sync with a hidden `#code-input`, typed into the same way.

Then the time to open a 3,000- and a 10,000-line file and one of 20 MiB (--large-mib) in the
studio through File > Open: from the Enter that confirms the file chooser to the first change of
the top-left corner of the editor's text (text shown), and to the last change before it stayed
still for 150 ms (text and any later painting, such as colours, done).

Usage: typing_webkit.py --studio PATH --floor PATH --probe PATH [--keys N] [--opens N]
                        [--sizes 200,3000,10000] [--positions top,middle,end] [--bursts N]
                        [--large-mib M] [--large-opens N] [--no-opening]
                        [--editor NAME=BUNDLE]... [--studio-css CSS]
                        [--virtual] [--nice N] [--shots DIR] [--json OUT]
"""

import argparse
import contextlib
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(TOP / "tests"))
# File > Open goes through the real file chooser, which only a studio not under WebDriver
# shows: the end-to-end tests' driver of such a studio does that.
sys.path.insert(1, str(TOP / "tests" / "shell" / "e2e"))

POSITIONS = ("top", "middle", "end")
KINDS = {"letter": [chr(c) for c in range(ord("a"), ord("z") + 1)], "Enter": ["Return"]}
BLOCK = 10
# A burst of quick typing: 50 letters in 0.3 s, into the middle of a 3,000-line text.
BURST_KEYS, BURST_INTERVAL_MS, BURST_LINES, BURST_AT = 50, 6, 3000, "middle"
GTK_SETTINGS = "[Settings]\ngtk-cursor-blink=false\n"

# Puts the caret at the top, in the middle or at the end of the text area's text and scrolls
# it into the middle of the view: the bare text area's way.
PLACE_CARET = """function placeCaret(area, at) {
  const text = area.value;
  let offset = 0;
  if (at === 'end') offset = text.length;
  else if (at === 'middle') {
    const lines = text.split('\\n');
    offset = lines.slice(0, Math.floor(lines.length / 2)).join('\\n').length + 1;
  }
  area.focus();
  area.setSelectionRange(offset, offset);
  const line = text.slice(0, offset).split('\\n').length - 1;
  const pitch = parseFloat(getComputedStyle(area).lineHeight);
  area.scrollTop = Math.max(0, line * pitch - area.clientHeight / 2);
}"""

# The studio's way, through the editor as a user would: its Go to Line bar (opened by the
# editor's command event, given the line and Enter), which puts the caret at the start of the line
# and scrolls it into the middle of the view. The same lines as PLACE_CARET: the start of the
# middle line, and the text's end (after its last line break, so the start of the empty last
# line). The editor's own caret blinks by a style animation, not GTK's setting: it is stopped,
# so that only the keys change the pixels, as in the bare text area.
STUDIO_PLACE_CARET = """function placeCaret(area, at) {
  const lines = area.value.split('\\n').length;
  const line = at === 'top' ? 1 : at === 'end' ? lines : Math.floor(lines / 2) + 1;
  if (!document.jexBenchStill) {
    const still = new CSSStyleSheet();
    still.replaceSync('#code-editor .cm-cursorLayer { animation: none !important; }');
    document.adoptedStyleSheets = [...document.adoptedStyleSheets, still];
    document.jexBenchStill = true;
  }
  document.dispatchEvent(new CustomEvent('jex-editor:command', { detail: 'go-to-line' }));
  const field = document.querySelector('#code-editor .line-field');
  field.value = String(line);
  field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true,
                                                     cancelable: true }));
  const content = document.querySelector('#code-editor .cm-content');
  return { focused: content.contains(document.activeElement) || content === document.activeElement,
           field: !!document.querySelector('#code-editor .line-field') };
}"""

def c_source(lines, variant=0):
    """`lines` lines of plausible C: functions with loops, strings, comments. A variant starts
    with a line of its own, so that opening one after another changes the first line."""
    out = ["#include <stdio.h>", "#include <stdlib.h>", ""]
    if variant:
        out.insert(0, f"// {'ABCDEFGHIJ'[variant % 10]} variant")
    n = 0
    while len(out) < lines:
        out += [f"/* Sums the first {n + variant} squares, variant {variant}. */",
                f"static long sum_squares_{n}(int count) {{",
                "    long total = 0;",
                "    for (int i = 0; i < count; i++) {",
                "        total += (long)i * i;  // squares grow fast",
                "    }",
                f'    printf("sum_squares_{n}: %ld\\n", total);',
                "    return total;",
                "}", ""]
        n += 1
    return "\n".join(out[:lines]) + "\n"


def xdotool(env, *args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True).stdout


def window_origin(env, window):
    fields = dict(line.split("=", 1) for line in
                  xdotool(env, "getwindowgeometry", "--shell", str(window)).split())
    return int(fields["X"]), int(fields["Y"]), int(fields["HEIGHT"])


def focus(env, window):
    xdotool(env, "windowraise", str(window))
    xdotool(env, "windowfocus", "--sync", str(window))


class Probe:
    """One key_probe process watching one screen region."""

    def __init__(self, path, env, region):
        self.process = subprocess.Popen([path, *map(str, region)], env=env, text=True,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def ask(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()

    def key(self, keysym):
        """(first change, last change) in ms after the key, or None on a timeout."""
        answer = self.ask(keysym).split()
        return (float(answer[0]), float(answer[1])) if len(answer) == 2 else None

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def summary(values):
    values = sorted(values)
    if not values:
        return None
    return {"median": statistics.median(values),
            "p95": values[min(len(values) - 1, round(0.95 * (len(values) - 1)))],
            "n": len(values)}


# The virtualized prototype's own layout: the view sits where the text area sat.
VIRTUAL_STYLE = """
textarea#code-input { display: none; }
.virtual-editor { position: fixed; box-sizing: border-box; overflow: auto;
    background: var(--bg); color: var(--text); }
.virtual-editor .lines { position: absolute; left: 16px; margin: 0; }
.virtual-editor .caret { position: absolute; left: 0; top: 0; width: 1px; height: 1.6em;
    background: var(--text); font-size: 13px; }
.virtual-editor .keys { position: absolute; left: 0; top: 0; width: 2em; height: 1.6em;
    padding: 0; border: 0; outline: none; resize: none; overflow: hidden; opacity: 0; }
"""


class PageInFloor:
    """A page shown by the floor program from a folder of its own: the bare text area at the
    studio's editor's place and style, or the virtualized prototype (`virtual`) in its place."""

    def __init__(self, floor, env, folder, editor, text, at, virtual=False, bundle=None):
        folder.mkdir(parents=True, exist_ok=True)
        body = '<textarea id="code-input"></textarea>'
        if virtual:
            body += '<div id="editor-view"></div>'
        (folder / "index.html").write_text(
            '<!DOCTYPE html><html lang="en"><head><meta charset="UTF-8">'
            '<link rel="stylesheet" href="styles.css"></head>'
            f'<body>{body}<script src="main.js"></script></body></html>')
        rect = editor["rect"]
        place = (f"left: {rect['x']}px; top: {rect['y']}px; width: {rect['width']}px; "
                 f"height: {rect['height']}px;")
        css = (TOP / "src" / "styles.css").read_text() + "\nbody { margin: 0; overflow: hidden; }\n"
        if virtual:
            css += VIRTUAL_STYLE + f"#editor-view {{ {place} }}\n"
        elif bundle:
            css += ((TOP / "host" / "shell" / "editor" / "editor.css").read_text() +
                    f"\n#code-editor {{ position: fixed; box-sizing: border-box; {place} }}\n")
        else:
            css += (f"textarea#code-input {{ position: fixed; box-sizing: border-box; {place} "
                    f"white-space: {editor['whiteSpace']}; }}\n")
        (folder / "styles.css").write_text(css)
        script = "const area = document.getElementById('code-input');\n"
        script += f"area.spellcheck = {json.dumps(editor['spellcheck'])};\n"
        if editor["wrap"]:
            script += f"area.setAttribute('wrap', {json.dumps(editor['wrap'])});\n"
        script += f"area.value = {json.dumps(text)};\n"
        if virtual:
            lines = text.count("\n") + 1
            line = {"top": 0, "middle": lines // 2, "end": lines - 1}[at]
            script = ((Path(__file__).parent / "virtual_editor.js").read_text() + script +
                      "createVirtualEditor(area, document.getElementById('editor-view'))"
                      f".placeCaret({line});\n")
        elif bundle:
            script = (script + "\n;\n" + Path(bundle).read_text() + "\n;\n" + STUDIO_PLACE_CARET
                      + f"\nplaceCaret(area, {json.dumps(at)});\n")
        else:
            script = PLACE_CARET + "\n" + script + f"placeCaret(area, {json.dumps(at)});\n"
        (folder / "main.js").write_text(script)
        from studio_driver import wait_for
        before = set(xdotool(env, "search", "--onlyvisible", "--class",
                             "^startup_floor$").split())
        self.process = subprocess.Popen([floor, str(folder)], env=env, cwd=folder,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        found = wait_for(lambda: set(xdotool(env, "search", "--onlyvisible", "--class",
                                             "^startup_floor$").split()) - before, 20)
        if not found:
            raise RuntimeError("the page's window did not appear")
        self.window = int(found.pop())
        time.sleep(1.5)

    def close(self):
        self.process.terminate()
        self.process.wait()


def editor_geometry(studio):
    """The editor's place (where the text area was: the bare text area goes there) and its text
    region (the scroller right of the gutters, below any bar: the studio's probed region)."""
    return studio.execute(
        "const area = document.getElementById('code-input');"
        "const editor = document.getElementById('code-editor');"
        "const box = (e) => { const r = e.getBoundingClientRect();"
        "  return { x: r.x, y: r.y, width: r.width, height: r.height }; };"
        "const scroller = editor.querySelector('.cm-scroller').getBoundingClientRect();"
        "const gutters = editor.querySelector('.cm-gutters').getBoundingClientRect();"
        "return { rect: box(editor),"
        "  text: { x: gutters.right, y: scroller.y, width: scroller.right - gutters.right,"
        "          height: editor.querySelector('.cm-scroller').clientHeight },"
        "  wrap: area.getAttribute('wrap'), spellcheck: area.spellcheck,"
        "  whiteSpace: getComputedStyle(area).whiteSpace, innerHeight: window.innerHeight };")


def set_studio_text(studio, text, at, css=None):
    if css:
        studio.execute("if (!document.jexBenchCss) { const sheet = new CSSStyleSheet();"
                       " sheet.replaceSync(arguments[0]);"
                       " document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];"
                       " document.jexBenchCss = true; }", css)
    placed = studio.execute(
        STUDIO_PLACE_CARET + "\nconst area = document.getElementById('code-input');"
        "area.value = arguments[0];"
        "area.dispatchEvent(new Event('input', { bubbles: true }));"
        "return placeCaret(area, arguments[1]);", text, at)
    if not placed["focused"] or placed["field"]:
        raise RuntimeError(f"the caret was not placed in the studio's editor: {placed}")
    time.sleep(1.0)


def type_block(probe, keys, count, start):
    """`count` keys from `keys`, cycling from `start`; the first-change times."""
    times = []
    probe.ask("settle")
    for i in range(count):
        got = probe.key(keys[(start + i) % len(keys)])
        if got is not None:
            times.append(got[0])
    return times


def measure_typing(args, env, display, work, sizes, keys_per_cell):
    from studio_driver import Studio
    results, loads, bursts = {}, [], {}
    studio = Studio(display, studio=args.studio)
    # Its home is made now and used from its start: the settings file must be there by then.
    config = Path(studio.tmp) / ".config" / "gtk-3.0"
    config.mkdir(parents=True, exist_ok=True)
    (config / "settings.ini").write_text(GTK_SETTINGS)
    with contextlib.ExitStack() as stack:
        stack.enter_context(studio)
        studio_window = int(xdotool(env, "search", "--onlyvisible", "--name",
                                    "JEX Studio \u2014 Quorvane$").split()[0])
        editor = editor_geometry(studio)
        rect, text_region = editor["rect"], editor["text"]

        # With no keys to type, only the editor's geometry is taken (for --keys 0: opening only).
        editors = dict(spec.split("=", 1) for spec in args.editor)
        for lines in sizes if keys_per_cell > 0 else []:
            text = c_source(lines)
            for at in args.positions.split(","):
                pages = {"bare": PageInFloor(args.floor, env, work / f"bare-{lines}-{at}", editor,
                                             text, at)}
                if args.virtual:
                    pages["virtual"] = PageInFloor(args.floor, env, work / f"virtual-{lines}-{at}",
                                                   editor, text, at, virtual=True)
                for name, bundle in editors.items():
                    pages[name] = PageInFloor(args.floor, env, work / f"{name}-{lines}-{at}",
                                              editor, text, at, bundle=bundle)
                set_studio_text(studio, text, at, args.studio_css)
                # Each window's text region on the screen: the studio's editor right of its
                # gutters, the bare text area (or the prototype's view) as a whole.
                sx, sy, sh = window_origin(env, studio_window)
                windows = {"studio": (studio_window, sx + int(text_region["x"]),
                                      sy + sh - editor["innerHeight"] + int(text_region["y"]),
                                      int(text_region["width"]), int(text_region["height"]))}
                for name, page in pages.items():
                    px, py, _ = window_origin(env, page.window)
                    # An editor in the floor: the same text region as in the studio.
                    box = text_region if name in editors else rect
                    windows[name] = (page.window, px + int(box["x"]), py + int(box["y"]),
                                     int(box["width"]), int(box["height"]))
                probes = {name: Probe(args.probe, env, region)
                          for name, (_, *region) in windows.items()}
                if args.shots:
                    for name, (window, *_) in windows.items():
                        focus(env, window)
                        time.sleep(0.5)  # Xvfb keeps no backing store: the raised window redraws
                        subprocess.run(["import", "-window", "root",
                                        f"{args.shots}/{name}-{lines}-{at}.png"], env=env)
                try:
                    for kind, keys in KINDS.items():
                        cell = {name: [] for name in windows}
                        done = 0
                        while done < keys_per_cell:
                            count = min(BLOCK, keys_per_cell - done)
                            loads.append(os.getloadavg()[0])
                            for name, (window, *_) in windows.items():
                                focus(env, window)
                                cell[name] += type_block(probes[name], keys, count, done)
                            done += count
                        row = {name: summary(times) for name, times in cell.items()}
                        row["times"] = cell
                        results.setdefault(str(lines), {}).setdefault(at, {})[kind] = row
                        print(f"{lines} lines, {at}, {kind}: " + ", ".join(
                            f"{name} {row[name]['median']:.1f}" for name in windows
                            if row[name]) + " ms", file=sys.stderr)
                    if lines == BURST_LINES and at == BURST_AT:
                        bursts = measure_bursts(args, env, windows, probes, loads)
                finally:
                    for probe in probes.values():
                        probe.close()
                    for page in pages.values():
                        page.close()
    return results, loads, editor, bursts


def measure_bursts(args, env, windows, probes, loads):
    """Bursts of BURST_KEYS letters, one every BURST_INTERVAL_MS, alternated between the windows:
    the time from the last key until the screen stays still."""
    got = {name: {"after_last_key": [], "typing": []} for name in windows}
    for _ in range(args.bursts):
        loads.append(os.getloadavg()[0])
        for name, (window, *_) in windows.items():
            focus(env, window)
            probes[name].ask("settle")
            answer = probes[name].ask(f"burst {BURST_KEYS} {BURST_INTERVAL_MS}").split()
            if len(answer) == 2:
                got[name]["after_last_key"].append(float(answer[0]))
                got[name]["typing"].append(float(answer[1]))
    result = {name: {"after_last_key": summary(times["after_last_key"]),
                     "typing": summary(times["typing"]), "times": times}
              for name, times in got.items()}
    print("burst: " + ", ".join(f"{name} {row['after_last_key']['median']:.0f} ms after the last key"
                                for name, row in result.items() if row["after_last_key"]),
          file=sys.stderr)
    return result


def measure_opening(args, env, display, work, sizes, opens, editor):
    """File > Open of a long file, Enter in the chooser to the text on screen."""
    from outside import OutsideStudio
    home = work / "open-home"
    (home / ".config" / "gtk-3.0").mkdir(parents=True, exist_ok=True)
    (home / ".config" / "gtk-3.0" / "settings.ini").write_text(GTK_SETTINGS)
    region = editor["text"]
    results = {}
    # The large file: as many lines of the same C as make `--large-mib` MiB.
    large = []
    if args.large_mib > 0:
        per_line = len(c_source(10000).encode()) / 10000
        large = [("large", int(args.large_mib * 1024 * 1024 / per_line), args.large_opens)]
    with OutsideStudio(display, home=str(home)) as studio:
        sx, sy, sh = window_origin(env, studio.window)
        left, top = sx + int(region["x"]), sy + sh - editor["innerHeight"] + int(region["y"])
        opened = 0
        plan = [(str(n), n, opens) for n in sizes if n >= 3000] + large
        for name, lines, count in plan:
            first, last, failures = [], [], []
            size = 0
            for attempt in range(count):
                path = work / f"open-{lines}-{attempt}.c"
                opened += 1
                path.write_text(c_source(lines, variant=opened))
                size = path.stat().st_size
                failure = open_once(args, env, studio, path, left, top, first, last,
                                    wait_for_refusal=name == "large")
                if failure:
                    failures.append(failure)
                    print(f"open {name}: {failure}", file=sys.stderr)
                # The file stays: one deleted on disk would leave the document with unsaved
                # work, and the next open would ask about it.
                time.sleep(0.5)
            results[name] = {"shown": summary(first), "settled": summary(last), "lines": lines,
                             "bytes": size, "opens": count, "failures": failures,
                             "times": {"shown": first, "settled": last}}
            print(f"open {name} ({lines} lines): shown {results[name]['shown']}", file=sys.stderr)
    return results


def open_once(args, env, studio, path, left, top, first, last, wait_for_refusal):
    """One File > Open of `path`; its times go to `first` and `last`. What went wrong, if
    anything: the chooser not coming up, the text never shown, or a message in its place."""
    from studio_driver import wait_for
    # The window must be free: an earlier long open may still be going on.
    if not wait_for(lambda: len(studio.windows()) == 1, 30):
        return "a dialog was still up before Ctrl+O"
    studio.focus()
    studio.keys("ctrl+o")
    if not studio.wait_dialog(timeout=30):
        return "the file chooser did not come up within 30 s"
    time.sleep(0.3)
    # The editor's first lines left of the file chooser, which covers the rest: its going away
    # must not count as the text shown.
    dialog = [w for w in studio.windows() if int(w) != studio.window][-1]
    width = min(160, window_origin(env, dialog)[0] - left - 2)
    probe = Probe(args.probe, env, (left, top, width, 80))
    try:
        studio.answer_dialog("ctrl+l")
        time.sleep(0.3)
        studio.type(str(path))
        time.sleep(0.5)
        probe.ask("settle")
        got = probe.key("Return")
    finally:
        probe.close()
    studio.wait_dialog(shown=False, timeout=30)
    # A file the page could not take in time is refused with a message, after the host's limit.
    if wait_for_refusal and wait_for(lambda: len(studio.windows()) > 1, 12):
        shown = f", the text having changed on screen after {got[0]:.0f} ms" if got else ""
        if args.shots:
            time.sleep(0.5)
            subprocess.run(["import", "-window", "root", f"{args.shots}/refused-{path.stem}.png"],
                           env=env)
        studio.answer_dialog("Escape")
        return f"a message came up within 12 s of the chooser closing{shown}"
    if not got:
        return "the text was not shown within 30 s"
    first.append(got[0])
    last.append(got[1])
    return None


def growth_per_1000(results, sizes, name="bare"):
    """A page's median letter time at the largest size minus the smallest, per 1,000 lines, for
    each position."""
    small, large = str(min(sizes)), str(max(sizes))
    span = (max(sizes) - min(sizes)) / 1000
    if not span:
        return {}
    return {at: (results[large][at]["letter"][name]["median"]
                 - results[small][at]["letter"][name]["median"]) / span
            for at in POSITIONS if at in results.get(small, {}) and at in results.get(large, {})
            and results[large][at]["letter"].get(name) and results[small][at]["letter"].get(name)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--studio", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--keys", type=int, default=60, help="keys per size, place and kind")
    parser.add_argument("--opens", type=int, default=5)
    parser.add_argument("--large-opens", type=int, default=3)
    parser.add_argument("--bursts", type=int, default=5, help="bursts of letters per window")
    parser.add_argument("--large-mib", type=float, default=20,
                        help="the size of the large file opened (0: none)")
    parser.add_argument("--sizes", default="200,3000,10000")
    parser.add_argument("--positions", default=",".join(POSITIONS))
    parser.add_argument("--no-opening", action="store_true")
    parser.add_argument("--studio-css", help="a style sheet added to the studio's page under "
                        "WebDriver, for experiments (say, the editor taken out of the layout)")
    parser.add_argument("--editor", action="append", default=[], metavar="NAME=BUNDLE",
                        help="also an editor bundle (the build's host/shell/editor.js, or a "
                             "variant of it) over a text area in the floor program, without "
                             "the rest of the studio: a window named NAME")
    parser.add_argument("--virtual", action="store_true",
                        help="also the virtualized editor prototype (bench/virtual_editor.js)")
    parser.add_argument("--nice", type=int, default=0,
                        help="run this benchmark and everything it starts this much ahead of "
                             "other work (nice -N; needs root)")
    parser.add_argument("--shots", help="a folder for a screenshot of each window as set up")
    parser.add_argument("--json")
    args = parser.parse_args()
    if args.nice:
        os.nice(-args.nice)
    for name in ("studio", "floor", "probe"):
        setattr(args, name, str(Path(getattr(args, name)).resolve()))
    os.environ["JEX_STUDIO"] = args.studio
    from studio_driver import Display
    from outside import DisplayHold
    sizes = [int(n) for n in args.sizes.split(",")]

    work = Path(tempfile.mkdtemp(prefix="jex-typing-"))
    try:
        with Display() as display:
            hold = DisplayHold(display)
            config = work / "config"
            (config / "gtk-3.0").mkdir(parents=True)
            (config / "gtk-3.0" / "settings.ini").write_text(GTK_SETTINGS)
            env = dict(os.environ, DISPLAY=display.name, DBUS_SESSION_BUS_ADDRESS="disabled:",
                       NO_AT_BRIDGE="1", XDG_CONFIG_HOME=str(config), HOME=str(work))
            env.pop("WAYLAND_DISPLAY", None)
            typing, loads, editor, bursts = measure_typing(args, env, display, work, sizes, args.keys)
            opening = ({} if args.no_opening else
                       measure_opening(args, env, display, work, sizes, args.opens, editor))
            hold.close()
        result = {"typing": typing, "opening": opening, "bursts": bursts,
                  "burst": {"keys": BURST_KEYS, "interval_ms": BURST_INTERVAL_MS,
                            "lines": BURST_LINES, "at": BURST_AT}, "sizes": sizes, "keys": args.keys,
                  "bare_growth_ms_per_1000_lines": growth_per_1000(typing, sizes),
                  "studio_growth_ms_per_1000_lines": growth_per_1000(typing, sizes, "studio"),
                  "virtual_growth_ms_per_1000_lines": growth_per_1000(typing, sizes, "virtual"),
                  "load_average": {"per_block": loads, "cpus": os.cpu_count()}, "nice": args.nice,
                  "editor": editor}
        text = json.dumps(result, indent=2)
        if args.json:
            Path(args.json).write_text(text)
        print(text)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
