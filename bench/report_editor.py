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
    return (["", "### Where the editor's start-up goes", "",
            "`bench/editor_costs.py`: in fresh studios (WebDriver, the page's world), the "
            "editor's bundle sent as the body of a function never called against a comment of "
            "the same length (the difference is parsing it), then run once more over a second "
            "text area holding the page's start text, timed with the page's clock; medians of "
            f"{len(costs['runs'])} studios, load average {costs['load_average']:.1f}.", "",
            "| Step | ms |", "|---|---:|",
            f"| parse the bundle ({costs['bundle_bytes'] / 1000:.0f} KB, "
            f"{costs['bundle_gzip_bytes'] / 1000:.0f} KB gzip) | {m['parse_ms']:.1f} |",
            f"| run it: modules set up, the editor built over the text area | {m['run_ms']:.1f} |",
            "", "Its layout and first drawing come on top of these (the floor + editor − floor "
            "ready figure above has them all). With the page's start text the editor is "
            f"{m['editor_elements']:.0f} elements of the page's {m['page_elements']:.0f} (it "
            "draws only the lines in view); the one animation that keeps running in the page "
            "is the editor's caret blink "
            f"({', '.join('`' + a + '`' for a in costs.get('running_animations', []))})."]
            + set_text_rows(m))


def set_text_rows(m):
    if "shown_10000_lines_ms" not in m:
        return []
    lines = ["", "The page's share of opening a file: the text put in the way the host puts an "
             "opened file's (`jex-editor:set-text`, a fresh history), in the same studios:", "",
             "| Text | event handled (ms) | until the next frame (ms) | per MiB, shown (s) |",
             "|---|---:|---:|---:|"]
    for key, label in (("10000_lines", "10,000 lines"), ("20_mib", "20 MiB"),
                       ("name_100_kb", "one line of one 100 kB name"),
                       ("name_1_mb", "one line of one 1 MB name")):
        if f"bytes_{key}" not in m:
            continue
        mib = m[f"bytes_{key}"] / 1024 / 1024
        per = f"{m[f'shown_{key}_ms'] / 1000 / mib:.3f}" if mib > 1 else ""
        lines.append(f"| {label} ({mib:.1f} MiB) | {m[f'set_text_{key}_ms']:.0f} | "
                     f"{m[f'shown_{key}_ms']:.0f} | {per} |")
    return lines


def memory_section(path):
    """The editor's memory by kind, from bench/editor_memory.py (kept with its commands)."""
    if not path.exists():
        return []
    import json
    data = json.loads(path.read_text())
    lines = ["", "### Where the editor's memory goes", "",
             "`bench/editor_memory.py`: the floor program's web process with the studio's page, "
             "and with the page and the editor (the `--floor-editor` page), started in turn, "
             "read from /proc/PID/smaps_rollup after 3 s idle (medians of "
             f"{len(data['as_it_runs']['readings']['floor'])} starts each); then the same with "
             "JavaScriptCore's JIT compilers off in both (`JSC_useJIT=false`), which shows the "
             "compiled code's part. PSS is left out: it moves with the other WebKit programs "
             "on the machine.", "",
             "| Web process, editor − no editor (MiB) | as it runs | JIT off |",
             "|---|---:|---:|"]
    a, b = data["as_it_runs"]["editor_minus_floor_mib"], data["without_jit"]["editor_minus_floor_mib"]
    for key, label in (("Rss", "resident"), ("Anonymous", "anonymous (script heap, bytecode, "
                        "compiled code, DOM and style data)")):
        lines.append(f"| {label} | {a[key]:+.1f} | {b[key]:+.1f} |")
    lines.append(f"| file-backed (more of WebKit's and JavaScriptCore's own library pages in "
                 f"use) | {a['Rss'] - a['Anonymous']:+.1f} | {b['Rss'] - b['Anonymous']:+.1f} |")
    return lines



def window_rows(cells_by_size):
    """Table rows of medians, one a size, caret place and key, for the four windows."""
    rows = []
    for size, cells in cells_by_size.items():
        for at, kinds in cells.items():
            for kind, row in kinds.items():
                rows.append(f"| {int(size):,} | {at} | {kind} | "
                            + " | ".join(f"{row[n]:.1f}" if n in row else ""
                                         for n in ("studio", "studio_outside", "editor", "bare"))
                            + " |")
    return rows


def bursts_line(bursts, names):
    """The line of a run's bursts, the windows called by `names`; nothing without bursts."""
    if not bursts:
        return []
    return ["", "Bursts in that run (3,000 lines), after the last key (ms): "
            + ", ".join(f"{names.get(name, name)} {value:.0f}" for name, value in bursts.items())
            + "."]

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
    outside = data.get("outside")
    if outside:
        lines += ["", "Whether WebDriver, which drives the studio in the runs above, changes its "
                  "figures: a second studio not under WebDriver (`--studio-outside`: its text "
                  "opened by File › Open, its caret put with Ctrl+Home, Ctrl+G or Ctrl+End; its "
                  "own caret blinks) in the same rounds, with the editor by itself and the bare "
                  "text area. Medians (ms):", "",
                  "| Lines | Caret | Key | studio | studio, no WebDriver | editor by itself "
                  "(floor) | bare text area |", "|---:|---|---|---:|---:|---:|---:|"]
        lines += window_rows(outside)
        lines += bursts_line(data.get("outside_bursts"),
                             {"studio_outside": "studio, no WebDriver",
                              "editor": "editor by itself", "bare": "bare text area"})
    contained = data.get("contained")
    if contained:
        lines += ["", "The editor's place in the layout: the studio under WebDriver with its "
                  "editor taken out of the page's flex layout (`--studio-css \"#code-editor { "
                  "position: fixed; ...; contain: strict; }\"`, same place and size), the studio "
                  "not under WebDriver as it is, the editor by itself and the bare text area, in "
                  "one run. Medians (ms):", "",
                  "| Lines | Caret | Key | studio, editor contained | studio as it is (no "
                  "WebDriver) | editor by itself (floor) | bare text area |",
                  "|---:|---|---|---:|---:|---:|---:|"]
        lines += window_rows(contained)
        lines += bursts_line(data.get("contained_bursts"),
                             {"studio": "studio, editor contained",
                              "studio_outside": "studio as it is", "editor": "editor by itself",
                              "bare": "bare text area"})
    return lines


def load(path):
    import json
    return json.loads(path.read_text()) if path and path.exists() else None


def steady_gaps(data):
    """Studio minus the bare text area at the smallest size, over the larger sizes: a range for
    each key."""
    typing, sizes = data["typing"], data["sizes"]
    small = str(min(sizes))
    found = {}
    for kind in ("letter", "Enter"):
        gaps = [typing[str(n)][at][kind]["studio"]["median"]
                - typing[small][at][kind]["bare"]["median"]
                for n in sizes if n != min(sizes) for at in typing.get(str(n), {})]
        if gaps:
            found[kind] = f"{min(gaps):+.0f} to {max(gaps):+.0f}"
    return found


def later_summary(later):
    """What putting search, lint and completion after the first frame gave, in a sentence or
    two, from the experiment of *Modules after the first frame*."""
    if not later:
        return " Loading search, lint and completion after the first frame was not tried."
    builds = {build["name"]: build for build in later["builds"]}
    full, deferred, core = builds["full"], builds["deferred"], builds["core"]
    most = full["parse_ms"] + full["run_ms"] - core["parse_ms"] - core["run_ms"]
    ready = ", ".join(f"{builds[name]['ready_minus_floor_ms']['median']:+.0f}"
                      for name in ("full", "deferred", "core"))
    return (" Loading search, lint and completion after the first frame was tried (*Modules "
            "after the first frame*): without those packages the page's work before the first "
            f"frame is {most:.0f} ms less (parse {full['parse_ms']:.0f} → "
            f"{core['parse_ms']:.0f} ms, run {full['run_ms']:.0f} → {core['run_ms']:.0f} ms), "
            "the most a second script loaded later could take off; the same bundle with them "
            "added one frame later runs "
            f"{full['run_ms'] - deferred['run_ms']:.0f} ms shorter before it and keeps "
            f"{deferred['own_set_minus_floor_mib']['median'] - full['own_set_minus_floor_mib']['median']:.0f}"
            " MiB more. Neither shows in ready (over the floor, paired medians "
            f"{ready} ms for the three builds, each inside the others' ranges), and the most is "
            "a fraction of the gap, so the studio keeps one script.")


def later_section(later):
    """The experiment with search, lint and completion after the first frame."""
    if not later:
        return []
    lines = ["", "### Modules after the first frame", "", later["about"], "",
             "| Build | bundle (KB) | parse (ms) | run (ms) | ready − floor: median, range (ms) "
             "| own set − floor: median (MiB) |", "|---|---:|---:|---:|---:|---:|"]
    for build in later["builds"]:
        ready, own = build["ready_minus_floor_ms"], build["own_set_minus_floor_mib"]
        lines.append(f"| {build['label']} | {build['bundle_bytes'] / 1000:.0f} | "
                     f"{build['parse_ms']:.0f} | {build['run_ms']:.0f} | {ready['median']:+.0f}, "
                     f"{ready['min']:+.0f} to {ready['max']:+.0f} | {own['median']:+.1f} |")
    return lines


def where_it_goes(data, peers, costs_path, variants_path, memory_path, later):
    """For each target missed, where the cost goes, from the experiments below."""
    costs, variants, memory = load(costs_path), load(variants_path), load(memory_path)
    out = ["", "Where the cost goes, for the targets missed:", ""]
    if variants:
        t = variants["typing"]
        letter = {n: t["letter"][n]["median"] for n in t["letter"]}
        bursts = {n: v["after_last_key"]["median"] for n, v in variants["bursts"].items()
                  if v["after_last_key"]}
        steady = steady_gaps(data) if data else {}
        out.append(
            "- *Keys.* Beyond the smallest file the studio types a letter "
            + steady.get("letter", "?") + " ms and an Enter " + steady.get("Enter", "?")
            + " ms behind the bare text area at 200 lines (where the text area is at its "
            "cheapest; at 3,000 and 10,000 lines with the caret above the end the text area "
            "itself is 40 to 270 ms slower than the studio). The experiment in *Where the typing time goes* splits "
            f"it (3,000 lines, letters): the editor by itself {letter['editor']:.1f} ms, without "
            f"its completion {letter['no_completion']:.1f} ms (completion as you type, whose "
            "word list is drawn from the document, costs each letter about 6 to 8 ms; Enter "
            "does not start it and shows no such gap), and the studio "
            f"{letter['studio']:.1f} ms. What the rest of the studio adds on top moves between "
            "runs (0 to 10 ms at 3,000 lines over the three experiments below) and is not "
            "WebDriver (a studio not under it types the same), nor the editor's place in the "
            "page's layout (taken out of it, fixed in place with `contain: strict`, the studio "
            "types as before), nor the shell's scripts' own work on a key (the document watch "
            "only restarts a timer). So most of the gap is the editor itself: a "
            "CodeMirror transaction, its DOM update and its measure for every key, plus the "
            "completion. The first "
"cells of a run (200 lines, top) are also slowed by the page's script engine "
            "warming up, which makes the growth read below zero.")
        out.append(
            "- *Burst.* The editor by itself, and even the minimal editor, takes "
            f"{bursts['editor']:.0f} and {bursts['minimal']:.0f} ms after the last of 50 keys "
            "(one every 6 ms) to settle in that run: each key is a transaction, a DOM update "
            "and a measure of its own, about 20 ms of the web process's time a key here, so 50 "
            "keys in 0.3 s are a second of work (the bare text area, with 3,000 lines, settles "
            "later still, as it lays the whole text out again). The studio adds its per-key "
            "share on top. The target is not reachable on this machine's software rendering "
            "with this library as configured; fewer updates per key (no completion as you "
            "type, no active-line marks) take only a little off (minimal editor above).")
    if data and data.get("opening", {}).get("10000") and costs:
        m = costs["medians"]
        shown = data["opening"]["10000"]["shown"]["median"]
        out.append(
            f"- *Opening 10,000 lines* ({shown:.0f} ms): the page's share is small, "
            f"{m['shown_10000_lines_ms']:.0f} ms from the host's `jex-editor:set-text` to the "
            "next frame (*Where the editor's start-up goes*), and a 3,000-line file takes as "
            "long as a 10,000-line one: the rest, about half a second, is the same whatever the "
            "file's length (the chooser's handling of Enter and its closing, the host reading "
            "the file and its round trip to the page) and was not split further. The old text "
            "area took 652 and 832 ms for the same files.")
    gap = (peers or {}).get("studio", {}).get("minus_floor", {})
    editor = (peers or {}).get("floor_editor", {}).get("minus_floor", {})
    if gap.get("ready_ms") and editor.get("ready_ms") and costs:
        m = costs["medians"]
        e = editor["ready_ms"]
        out.append(
            f"- *Start-up* (+{gap['ready_ms']['median']:.0f} ms over the floor): the floor with "
            f"the editor added is +{e['median']:.0f} ms over the floor in the same rounds "
            f"(round by round {e['min']:+.0f} to {e['max']:+.0f} ms: on this shared machine "
            "the waiting for a processor dominates), the rest of the studio "
            f"{gap['ready_ms']['median'] - e['median']:+.0f} ms. The page's own clock gives the "
            f"editor's work without the waiting: parsing its {costs['bundle_bytes'] / 1000:.0f} "
            f"KB bundle {m['parse_ms']:.0f} ms and running it (its modules set up, the editor "
            f"built) {m['run_ms']:.0f} ms, then the editor's layout and first drawing, all "
            "before the first frame. The bundle is already the smaller C language (the "
            "legacy C mode, 100 KB less than lang-cpp, measured in *The editor's C language*); "
            "the rest is the library's view, state, search, lint and completion modules, which "
            "all run before the first frame because the bundle is one script."
            + later_summary(later))
    if gap.get("own_set_mib") and editor.get("own_set_mib"):
        line = (f"- *Memory* (+{gap['own_set_mib']['median']:.1f} MiB over the floor): the "
                f"editor by itself is +{editor['own_set_mib']['median']:.1f} MiB of it")
        if memory:
            a = memory["as_it_runs"]["editor_minus_floor_mib"]
            b = memory["without_jit"]["editor_minus_floor_mib"]
            line += (f"; in the web process, {a['Anonymous']:.1f} MiB anonymous memory (the "
                     "script heap, the bundle's bytecode, compiled code, the editor's DOM and "
                     f"style data) and {a['Rss'] - a['Anonymous']:.1f} MiB more of WebKit's and "
                     "JavaScriptCore's own library pages in use. With the JIT compilers off the "
                     f"editor costs {b['Rss']:.1f} MiB ({b['Anonymous']:.1f} anonymous): the "
                     f"compiled code and the compilers' pages are about "
                     f"{a['Rss'] - b['Rss']:.0f} MiB of it, the script heap and bytecode of a "
                     "425 KB program the rest")
        out.append(line + ". The rest of the studio (bridge world, shell scripts, menu bar, "
                   "document session) is about "
                   f"{gap['own_set_mib']['median'] - editor['own_set_mib']['median']:.0f} MiB.")
    return out if len(out) > 3 else []


def editor_sections(typing_path, peers, costs_path=None, variants_path=None, memory_path=None,
                    later_path=None):
    later = load(later_path)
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
    lines += where_it_goes(data, peers, costs_path, variants_path, memory_path, later)
    if data:
        lines += typing_webkit_section(typing_path)
    if variants_path:
        lines += variants_section(variants_path)
    if costs_path:
        lines += costs_section(costs_path)
    lines += later_section(later)
    if memory_path:
        lines += memory_section(memory_path)
    lines += ["", "### The editor's C language", "", LANGUAGE_SECTION]
    return lines
