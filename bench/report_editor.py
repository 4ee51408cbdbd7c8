"""The editor's part of RESULTS.md: its targets at a glance, then the figures behind them
(typing and opening in the studio's own engine, start-up against the floor) and the choice of
its C language."""

from report_typing import editor_targets, typing_webkit_section

READY_TARGET_MS = 25
OWN_SET_TARGET_MIB = 12

# Measured by hand when the language was chosen (headless Chromium over the page with the
# editor's two possible bundles); kept as it was written.
LANGUAGE_SECTION = """The editor (host/shell/editor/) bundled twice by esbuild 0.28 (minified IIFE), once with the C mode
of `@codemirror/legacy-modes` 6.5.5 (a stream tokenizer) and once with `@codemirror/lang-cpp` 6.0.3
(a full parser), everything else the same. Start-up, heap and typing in headless Chromium over the
page with a 3,000-line text (medians of 7 alternated rounds, load average 5.6 during the run, so
the times are high for both; the difference is what counts): start = from the bundle's script
element to the frame after it; heap = JS heap after minus before, both after a collection; typing =
50 single-letter transactions dispatched one after the other, per letter, until the next frame.

| C language | bundle | gzip | start | heap | per letter |
|---|---:|---:|---:|---:|---:|
| legacy-modes clike C (taken) | 425 KB | 138 KB | 187 ms | 1.8 MiB | 8.5 ms |
| lang-cpp | 525 KB | 170 KB | 204 ms | 2.0 MiB | 10.6 ms |

Taken: the legacy C mode. It is 100 KB smaller (24 % of the bundle), starts and types faster, and
gives what the editor shows (comments, strings, numbers, keywords, types, preprocessor lines,
brackets outside comments and strings, indentation after `{` and `}`). What it does not do:
function names are not told apart from other names (lang-cpp colours them), and indentation
follows the tokenizer's bracket state rather than a syntax tree."""


def verdict(ok):
    return "met" if ok else "**missed**"


def startup_targets(peers):
    gap = peers.get("studio", {}).get("minus_floor") if peers else None
    if not gap:
        return []
    editor = peers.get("floor_editor", {}).get("minus_floor") or {}
    rows = []
    for label, key, unit, limit in (("start-up: ready ≤ floor + 25 ms", "ready_ms", "ms",
                                     READY_TARGET_MS),
                                    ("memory: own set ≤ floor + 12 MiB", "own_set_mib", "MiB",
                                     OWN_SET_TARGET_MIB)):
        if key not in gap:
            continue
        figure = f"{gap[key]['median']:+.1f} {unit} (paired median)"
        if key in editor:
            figure += f"; the editor alone {editor[key]['median']:+.1f} {unit}"
        rows.append((label, figure, gap[key]["median"] <= limit))
    return rows


def costs_section(path):
    """Where the editor's start-up goes, from bench/editor_costs.py."""
    if not path.exists():
        return []
    import json
    costs = json.loads(path.read_text())
    m = costs["medians"]
    return ["", "### Where the editor's start-up goes", "",
            "`bench/editor_costs.py`: in fresh studios (WebDriver, the page's world), the "
            "editor's bundle sent as the body of a function never called against a comment of "
            "the same length (the difference is parsing it), then run once more over a second "
            "text area holding the page's start text, timed with the page's clock; medians of "
            f"{len(costs['runs'])} studios, load average {costs['load_average']:.1f}.", "",
            "| Step | ms |", "|---|---:|",
            f"| parse the bundle ({costs['bundle_bytes'] / 1000:.0f} KB, "
            f"{costs['bundle_gzip_bytes'] / 1000:.0f} KB gzip) | {m['parse_ms']:.1f} |",
            f"| run it: modules set up, the editor built over the text area | {m['run_ms']:.1f} |",
            f"| lay the editor out | {m['layout_ms']:.1f} |",
            f"| until the next frame is done | {m['frame_ms']:.1f} |",
            "", f"The editor is {m['editor_elements']:.0f} elements of the page's "
            f"{m['page_elements']:.0f} (it draws only the lines in view)."] + set_text_rows(m)


def set_text_rows(m):
    if "shown_10000_lines_ms" not in m:
        return []
    lines = ["", "The page's share of opening a file: the text put in the way the host puts an "
             "opened file's (`jex-editor:set-text`, a fresh history), in the same studios:", "",
             "| Text | event handled (ms) | until the next frame (ms) | per MiB, shown (s) |",
             "|---|---:|---:|---:|"]
    for key, label in (("10000_lines", "10,000 lines"), ("20_mib", "20 MiB")):
        mib = m[f"bytes_{key}"] / 1024 / 1024
        lines.append(f"| {label} ({mib:.1f} MiB) | {m[f'set_text_{key}_ms']:.0f} | "
                     f"{m[f'shown_{key}_ms']:.0f} | {m[f'shown_{key}_ms'] / 1000 / mib:.3f} |")
    return lines


def variants_section(path):
    """Per-key cost of the editor by itself and without some of its parts (an experiment
    kept with the command that made it)."""
    if not path.exists():
        return []
    import json
    data = json.loads(path.read_text())
    rows = data["typing"]
    lines = ["", "### Where the typing time goes", "", data["about"], "",
             "| Window | letter: median / p95 (ms) | Enter: median / p95 (ms) | "
             "burst, after the last key: median (ms) |", "|---|---:|---:|---:|"]
    bursts = data.get("bursts", {})
    for name, label in data["windows"]:
        letter, enter = rows["letter"].get(name), rows["Enter"].get(name)
        burst = bursts.get(name, {}).get("after_last_key")
        lines.append(f"| {label} | {letter['median']:.1f} / {letter['p95']:.1f} | "
                     f"{enter['median']:.1f} / {enter['p95']:.1f} | "
                     + (f"{burst['median']:.0f}" if burst else "") + " |")
    lines += ["", data["conclusion"]] if data.get("conclusion") else []
    return lines


def editor_sections(typing_path, peers, costs_path=None, variants_path=None):
    data = None
    if typing_path.exists():
        import json
        data = json.loads(typing_path.read_text())
    rows = (editor_targets(data) if data else []) + startup_targets(peers)
    lines = ["", "## The editor", "",
             "The editor is a CodeMirror 6 view (host/shell/editor/, one bundle run in the "
             "page's world) in place of the page's text area. Its targets, with the figures of "
             "this run (details in the sections below and, for start-up and memory, in the "
             "start-up section above):", "",
             "| Target | Figure | |", "|---|---|---|"]
    for target, figure, ok in rows:
        lines.append(f"| {target} | {figure} | {verdict(ok)} |")
    if data:
        lines += typing_webkit_section(typing_path)
    if variants_path:
        lines += variants_section(variants_path)
    if costs_path:
        lines += costs_section(costs_path)
    lines += ["", "### The editor's C language", "", LANGUAGE_SECTION]
    return lines
