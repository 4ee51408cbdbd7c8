// Report's pattern counts and Bench's reference table.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {useBrowser, openPage, logLines, logTexts, status, text, setEditor} = require('./harness');

useBrowser();

const LABELS = ['Loops:', 'Arrays:', 'Math:', 'I/O:', 'Alloc:', 'Branches:'];
const NOTES = [' (vectorizable)', '', ' (SIMD candidates)', ' (KORL candidates)', '', ''];
const HIGH_POTENTIAL = '  \u26A1 High optimization potential \u2014 recommend encode + bench';

test('Report of the example program', async (t) => {
    const page = await openPage(t);
    await page.click('#report-btn');
    const lines = (await logLines(page)).map((line) => [line.text, line.className]);
    assert.deepEqual(lines, [
        ['\u{1F50D} Optimization Analysis...\n', 'info'],
        ['\n\u{1F4CA} JEX v3.0 \u2014 Optimization Report\n', 'success'],
        ['\n  File: <input> (189 chars, 10 lines)\n', 'dim'],
        ['  Loops:    0 (vectorizable)\n', 'dim'],
        ['  Arrays:   0\n', 'dim'],
        ['  Math:     0 (SIMD candidates)\n', 'dim'],
        ['  I/O:      1 (KORL candidates)\n', 'dim'],
        ['  Alloc:    0\n', 'dim'],
        ['  Branches: 1\n', 'dim'],
        ['\n  Total optimization targets: 2\n', 'info'],
    ]);
});

test('Report counts each kept line once per family', async (t) => {
    const cases = [
        // [what, source, [loops, arrays, math, io, alloc, branches], kept lines]
        [
            'a total of exactly 3 prints no verdict', 'if (a) {}\nprintf("x");\nfree(p);',
            [0, 0, 0, 1, 1, 1], 3
        ],
        [
            'a total of 4 prints the verdict', 'if (a) {}\nprintf("x");\nfree(p);\nwhile (1) {}',
            [1, 0, 0, 1, 1, 1], 4
        ],
        [
            'a loop indexing an array and calling sqrt counts in three families',
            'for (i = 0; i < n; i++) y[i] = sqrt(x[i]);', [1, 1, 1, 0, 0, 0], 1
        ],
        [
            'free twice on a line counts once', 'free(a); free(b); free(c); free(d); free(e);',
            [0, 0, 0, 0, 1, 0], 1
        ],
        [
            'longer words that begin or end with a listed word do not match',
            'freeze(p);\nlogger(x);\nsingle(y);\nelif (z) {}\nformat(q);\nwhiles(r);',
            [0, 0, 0, 0, 0, 0], 6
        ],
        [
            'a main head with argv[] is an array line', 'int main(int argc, char *argv[]) {',
            [0, 1, 0, 0, 0, 0], 1
        ],
        [
            'trailing comments and block comments count; only leading // and # lines are dropped',
            'x = 1; // printf here\n  // printf skipped\n#include <math.h>\n/*\n   printf("in block");\n*/',
            [0, 0, 0, 2, 0, 0], 4
        ],
        [
            'blank lines inside the text are kept, loop keywords may touch the bracket',
            'for(;;) {}\n\n\nwhile(x) if(y) exp(z);', [2, 0, 1, 0, 0, 1], 4
        ],
    ];
    for (const [what, source, counts, keptLines] of cases) {
        const page = await openPage(t);
        await setEditor(page, '\n  ' + source + '  \n\n');
        await page.click('#report-btn');
        const lines = await logTexts(page);
        const total = counts.reduce((a, b) => a + b, 0);
        assert.equal(
            lines[2], `\n  File: <input> (${source.length} chars, ${keptLines} lines)`, what);
        const expectedCounts =
            counts.map((count, i) => '  ' + LABELS[i].padEnd(10) + count + NOTES[i]);
        assert.deepEqual(lines.slice(3, 9), expectedCounts, what);
        assert.equal(lines[9], '\n  Total optimization targets: ' + total, what);
        assert.deepEqual(lines.slice(10), total > 3 ? [HIGH_POTENTIAL] : [], what);
    }
});

test('Report leaves the status line, the slots and the tiles as they were', async (t) => {
    const page = await openPage(t, {clock: true});
    await page.click('#encode-btn');
    await page.clock.runFor(500);
    const watched = ['#status-text', '#compile-time', '#binary-size', '#node-list', '#cache-size'];
    const before = await Promise.all(watched.map((selector) => text(page, selector)));
    await page.click('#report-btn');
    assert.equal((await logTexts(page))[0], '\u{1F50D} Optimization Analysis...');
    assert.deepEqual(await Promise.all(watched.map((selector) => text(page, selector))), before);
    assert.deepEqual(await status(page), {text: 'Complete', className: 'success'});
});

const BENCH_TABLE = [
    ['\n\u{1F4CA} Benchmark Results (5 runs):', 'success'],
    ['  (reference figures, not measured on this source)', 'dim'],
    ['\n  Metric           C (clang -O2)     JEX .v            Change', 'dim'],
    [null, 'dim'],
    ['  Binary size      33,192            55,192            +66.3%', 'dim'],
    ['  Runtime (avg)    2.31ms            1.89ms            -18.2%', ''],
    ['\n  \u26A1 JEX is 18.2% faster than clang -O2', 'success'],
];

async function benchPairs(page) {
    return (await logLines(page)).map((line) => [line.text.replace(/\n$/, ''), line.className]);
}

test('Bench prints the reference table after the encode and the pause', async (t) => {
    const modes = [
        {host: undefined, encodeMs: 500},
        // The encoder's own figures never reach the table.
        {host: {transpile_code: {answer: '{"functions": 99, "binary_size": 77777}'}}, encodeMs: 0},
    ];
    for (const {host, encodeMs} of modes) {
        const page = await openPage(t, {clock: true, host});
        await page.click('#bench-btn');
        await page.clock.runFor(encodeMs);
        assert.deepEqual(await benchPairs(page), [['\u{1F4CA} Benchmarking...', 'info']]);
        assert.deepEqual(await status(page), {text: 'Complete', className: 'success'});

        await page.clock.runFor(800);
        const lines = await benchPairs(page);
        assert.deepEqual(lines[0], ['\u{1F4CA} Benchmarking...', 'info']);
        assert.equal(lines.length, 1 + BENCH_TABLE.length);
        BENCH_TABLE.forEach(([expected, className], i) => {
            const [line, actualClass] = lines[i + 1];
            if (expected !== null)
                assert.equal(line, expected);
            assert.equal(actualClass, className, `line ${i + 1}`);
        });
        assert.match(lines[4][0], /^  \u2500{16}  \u2500{17} \u2500{17} \u2500{8}$/);
        assert.ok(!lines.some(([line]) => /99|77777/.test(line)));
        assert.deepEqual(await status(page), {text: 'Benchmark complete', className: 'success'});
    }
});

test('Bench table columns start after 2, 19, 37 and 55 characters', async (t) => {
    const page = await openPage(t, {clock: true});
    await page.click('#bench-btn');
    await page.clock.runFor(1300);
    const rows =
        (await logTexts(page)).filter((line) => /^\n?  (Metric|Binary size|Runtime)/.test(line));
    assert.equal(rows.length, 3);
    for (const row of rows.map((line) => line.replace(/^\n/, ''))) {
        // A column starts after two or more blanks; cells hold single blanks inside.
        const starts = [...row.matchAll(/(?<= {2})\S/g)].map((m) => m.index);
        assert.deepEqual(starts, [2, 19, 37, 55], row);
    }
});

test('Bench after a failed encode keeps the error and prints no table', async (t) => {
    const page = await openPage(
        t, {clock: true, host: {transpile_code: {reject: 'Compilation failed: oops'}}});
    await page.click('#bench-btn');
    await page.clock.runFor(5000);
    assert.deepEqual(await benchPairs(page), [
        ['\u{1F4CA} Benchmarking...', 'info'],
        ['Error: Compilation failed: oops', 'error'],
    ]);
    assert.deepEqual(await status(page), {text: 'Failed', className: 'error'});
});
