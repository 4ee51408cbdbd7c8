#!/usr/bin/env node
// Typing in a long source: time from a key press to the end of the next frame, in headless
// Chromium, for the page alone and for the page with the shell's editor scripts (line numbers
// and diagnostic links), each in a browser of its own. Also the processor time that the whole
// browser (every process and thread) spends per key: on a busy machine the latency mostly
// measures waiting for a processor, while the time spent working still shows what the scripts
// add. Prints a table; with --json FILE also writes the figures.
//
// Usage: node bench/page_typing.js [--lines N] [--keys N] [--json FILE]
// Needs the page tests' tooling (tests/page: npm ci) and Chromium.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { createRequire } = require('node:module');

const pageTests = path.resolve(__dirname, '../tests/page');
const { chromium } = createRequire(path.join(pageTests, 'package.json'))('playwright-core');
const { PAGE_URL, CHROMIUM_PATH, CHROMIUM_ARGS, SHELL_SCRIPTS_DIR } =
    require(path.join(pageTests, 'harness.js'));

const SHELL_SCRIPTS = ['line_numbers.js', 'diagnostic_links.js'];
// Frames as soon as there is something to draw, not at the display's 60 Hz: otherwise the wait
// for the next refresh (0 to 16.7 ms) would bury a cost of a millisecond.
const ARGS = [...CHROMIUM_ARGS, '--disable-frame-rate-limit', '--disable-gpu-vsync'];

const CLOCK_TICKS_PER_SECOND = 100;

function processTable() {
    const parents = new Map();
    const ticks = new Map();
    for (const entry of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        let stat;
        try {
            stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
        } catch {
            continue;
        }
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        parents.set(Number(entry), Number(fields[1]));
        ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
    }
    return { parents, ticks };
}

const childrenOfThisProcess = () =>
    [...processTable().parents].filter(([, parent]) => parent === process.pid).map(([pid]) => pid);

// Processor time, in milliseconds, used so far by `root` and every process below it.
function treeCpuMs(root) {
    const { parents, ticks } = processTable();
    let total = 0;
    for (const [pid, used] of ticks) {
        for (let up = pid; up; up = parents.get(up)) {
            if (up === root) {
                total += used;
                break;
            }
        }
    }
    return (total * 1000) / CLOCK_TICKS_PER_SECOND;
}

function option(name, fallback) {
    const at = process.argv.indexOf(name);
    return at === -1 ? fallback : process.argv[at + 1];
}

// Installed before the page's own script. Each trusted key press starts a sample at the
// event's time stamp; the sample ends when the frame after it has been produced: a message
// posted from the next animation frame runs once that frame's style, layout and paint are done.
// `frame` is the part from the first animation-frame callback to that end: the frame's own work,
// without the wait for the frame to begin, which on a busy machine varies more than the rest.
function installProbe() {
    window.__samples = [];
    window.addEventListener('keydown', (event) => {
        const start = event.timeStamp;
        requestAnimationFrame(() => {
            const frameStart = performance.now();
            const channel = new MessageChannel();
            channel.port1.onmessage = () => {
                const end = performance.now();
                window.__samples.push({ total: end - start, frame: end - frameStart });
                if (window.__sampled) window.__sampled();
            };
            channel.port2.postMessage(null);
        });
    }, true);
}

async function openVariant(withScripts, lines) {
    const before = new Set(childrenOfThisProcess());
    const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, args: ARGS });
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    page.browserPid = childrenOfThisProcess().find((pid) => !before.has(pid));
    page.browserVersion = browser.version();
    await page.addInitScript(installProbe);
    await page.goto(PAGE_URL);
    if (withScripts) {
        for (const name of SHELL_SCRIPTS) await page.addScriptTag({ path: path.join(SHELL_SCRIPTS_DIR, name) });
    }
    const source = Array.from({ length: lines }, (_, i) =>
        (i % 7 === 0 ? 'int f' + i + '(int x) {' : '    x = x * ' + i + ' + compute(x, ' + (i % 13) + ');'));
    // The caret in the middle of the text, scrolled into view.
    await page.$eval('#code-input', (el, text) => {
        el.value = text;
        el.dispatchEvent(new Event('input'));
        const middle = el.value.indexOf('\n', el.value.length / 2);
        el.focus();
        el.setSelectionRange(middle, middle);
        el.scrollTop = el.scrollHeight / 2 - el.clientHeight / 2;
    }, source.join('\n'));
    await page.waitForTimeout(300);
    return page;
}

// Presses `key` once and waits for its sample, without polling (which would add frames).
async function press(page, key) {
    await page.evaluate(() => { window.__sample = new Promise((resolve) => { window.__sampled = resolve; }); });
    await page.keyboard.press(key);
    await page.evaluate(() => window.__sample);
}

const median = (values) => percentile(values, 0.5);

function percentile(values, p) {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

// Keys of one kind: characters typed within a line, or a line feed and its removal (the line
// count changes both times).
const KINDS = {
    typing: (i) => ['x', 'y', 'z', ' ', ';'][i % 5],
    'Enter, Backspace': (i) => (i % 2 === 0 ? 'Enter' : 'Backspace'),
};

async function main() {
    const lines = Number(option('--lines', 10000));
    const keys = Number(option('--keys', 300));
    const variants = { without: await openVariant(false, lines), with: await openVariant(true, lines) };
    const results = { lines, keys, chromium: variants.without.browserVersion, kinds: {} };
    try {
        for (const [kind, keyAt] of Object.entries(KINDS)) {
            const samples = { without: [], with: [] };
            const cpuMs = { without: 0, with: 0 };
            // Alternate the two browsers in short blocks so that drift hits both alike.
            for (let block = 0; block < keys / 10; block += 1) {
                for (const name of block % 2 === 0 ? ['without', 'with'] : ['with', 'without']) {
                    const page = variants[name];
                    await page.evaluate(() => { window.__samples = []; });
                    const cpuBefore = treeCpuMs(page.browserPid);
                    for (let i = 0; i < 10; i += 1) await press(page, keyAt(block * 10 + i));
                    cpuMs[name] += treeCpuMs(page.browserPid) - cpuBefore;
                    samples[name].push(...await page.evaluate(() => window.__samples));
                }
            }
            results.kinds[kind] = {};
            for (const name of ['without', 'with']) {
                const totals = samples[name].map((sample) => sample.total);
                results.kinds[kind][name] = {
                    median_ms: median(totals),
                    p95_ms: percentile(totals, 0.95),
                    frame_median_ms: median(samples[name].map((sample) => sample.frame)),
                    cpu_ms_per_key: cpuMs[name] / keys,
                };
            }
            const { with: on, without: off } = results.kinds[kind];
            results.kinds[kind].cost_ms = on.median_ms - off.median_ms;
            results.kinds[kind].cpu_cost_ms = on.cpu_ms_per_key - off.cpu_ms_per_key;
        }
    } finally {
        for (const page of Object.values(variants)) await page.context().browser().close();
    }

    const rows = [`Key press to next frame at ${lines} lines, ${keys} keys per row (Chromium ${results.chromium})`,
        'kind              | without: median / p95 / cpu per key | with: median / p95 / cpu per key | added: median / cpu'];
    const ms = (value) => value.toFixed(2);
    for (const [kind, r] of Object.entries(results.kinds)) {
        rows.push(`${kind.padEnd(17)} | ${ms(r.without.median_ms)} / ${ms(r.without.p95_ms)} / ${ms(r.without.cpu_ms_per_key)}`
            + ` | ${ms(r.with.median_ms)} / ${ms(r.with.p95_ms)} / ${ms(r.with.cpu_ms_per_key)}`
            + ` | ${ms(r.cost_ms)} / ${ms(r.cpu_cost_ms)}`);
    }
    console.log(rows.join('\n'));
    const json = option('--json');
    if (json) fs.writeFileSync(json, JSON.stringify(results, null, 2));
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
