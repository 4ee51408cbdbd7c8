// The dashboard refresh and watch mode.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {
    useBrowser,
    openPage,
    logLines,
    logTexts,
    status,
    text,
    bridgeCalls,
    settle,
    setPlan,
    setEditor,
} = require('./harness');

useBrowser();

const dashboard = async (page) => ({
    nodes: await text(page, '#cluster-count'),
    slot: await text(page, '#node-list'),
    gflops: await text(page, '#gpu-gflops'),
});

const commandsCalled = async (page) => (await bridgeCalls(page)).map((call) => call.command);

test('development mode fills the dashboard within start-up', async (t) => {
    const page = await openPage(t, {clock: true});
    assert.deepEqual(
        await dashboard(page), {nodes: '9', slot: '9/9 nodes online (dev)', gflops: '121.5'});
});

test('the node count is the number of lines holding "ONLINE"', async (t) => {
    const cases = [
        ['node-1 ONLINE\nnode-2 OFFLINE?\nnode-3 DRAINING\nnode-4: ONLINE\nxONLINEx\n', 3],
        ['', 0],
        ['node-1 DOWN\nnode-2 online\nnode-3 Online', 0],
        [Array.from({length: 12}, (_, i) => `node-${i} ONLINE`).join('\n'), 12],
        ['node-1 ONLINE ONLINE', 1],
    ];
    for (const [answer, count] of cases) {
        const page = await openPage(t, {host: {get_cluster_status: {answer}}});
        await page.waitForFunction(
            () => document.getElementById('cluster-count').textContent !== '...');
        assert.deepEqual(
            await dashboard(page),
            {nodes: String(count), slot: `${count}/9 nodes online`, gflops: '...'},
            JSON.stringify(answer));
    }
});

test('the GFLOPS tile takes the first marker of the benchmark answer, else stays', async (t) => {
    const cases = [
        ['warming up\nGPU_BENCH: 87.5 GFLOPS\n', '87.5'],
        ['GPU_BENCH: 1.2.3 GFLOPS then GPU_BENCH: 9 GFLOPS', '1.2.3'],
        ['GPU_BENCH:  87.5 GFLOPS', '...'],
        ['GPU_BENCH: 87.5GFLOPS', '...'],
        ['GPU_BENCH: 8e3 GFLOPS', '...'],
        ['', '...'],
    ];
    for (const [answer, gflops] of cases) {
        const page = await openPage(t, {
            host: {get_cluster_status: {answer: 'a ONLINE'}, run_gpu_benchmark: {answer}},
        });
        await page.waitForFunction(() => window.__bridge.calls.length === 2);
        await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
        assert.deepEqual(
            await dashboard(page), {nodes: '1', slot: '1/9 nodes online', gflops},
            JSON.stringify(answer));
    }
});

test('a rejected dashboard call shows unknown figures, keeping what was learnt', async (t) => {
    const cases = [
        {
            what: 'cluster rejected: the benchmark is not asked',
            plans: {
                get_cluster_status: {reject: 'No such file or directory (os error 2)'},
                run_gpu_benchmark: {answer: 'GPU_BENCH: 50 GFLOPS'}
            },
            expected: {nodes: 'n/a', slot: 'node status unavailable', gflops: 'n/a'},
            calls: ['get_cluster_status'],
        },
        {
            what: 'benchmark rejected: the node count stays',
            plans: {
                get_cluster_status: {answer: 'n1 ONLINE\nn2 ONLINE\nn3 DOWN'},
                run_gpu_benchmark: {reject: 'cc failed'}
            },
            expected: {nodes: '2', slot: '2/9 nodes online', gflops: 'n/a'},
            calls: ['get_cluster_status', 'run_gpu_benchmark'],
        },
    ];
    for (const {what, plans, expected, calls} of cases) {
        const page = await openPage(t, {clock: true, host: plans});
        await page.clock.runFor(100);
        assert.deepEqual(await dashboard(page), expected, what);
        assert.deepEqual(await commandsCalled(page), calls, what);
        assert.deepEqual(await logTexts(page), [], what);
        assert.deepEqual(await status(page), {text: 'Ready', className: ''}, what);
    }
});

test('the dashboard refreshes every 30000 ms and the newest answers win', async (t) => {
    const page = await openPage(t, {
        clock: true,
        host: {
            get_cluster_status: {answer: 'ONLINE'},
            run_gpu_benchmark: {answer: 'GPU_BENCH: 10 GFLOPS'},
        }
    });
    await page.clock.runFor(100);
    assert.deepEqual(await dashboard(page), {nodes: '1', slot: '1/9 nodes online', gflops: '10'});

    await setPlan(page, 'get_cluster_status', {answer: 'ONLINE\nONLINE'});
    await setPlan(page, 'run_gpu_benchmark', {answer: 'no marker'});
    await page.clock.runFor(29900);
    assert.deepEqual(await dashboard(page), {nodes: '2', slot: '2/9 nodes online', gflops: '10'});
    assert.deepEqual(
        await commandsCalled(page),
        ['get_cluster_status', 'run_gpu_benchmark', 'get_cluster_status', 'run_gpu_benchmark']);
});

test('switching watch mode on encodes nothing until the text changes', async (t) => {
    const page = await openPage(t, {clock: true, host: {transpile_code: {hold: true}}});
    await page.click('#report-btn');
    const reportLines = await logTexts(page);

    await page.check('#watch-toggle');
    assert.deepEqual(
        await status(page), {text: '\u{1F441} Watching (Ctrl+C to stop)', className: 'running'});
    const watchLine = (await logLines(page)).at(-1);
    assert.deepEqual(watchLine, {
        text: '\u{1F441} Watch mode active \u2014 auto-recompiling on change...\n',
        className: 'info'
    });
    assert.equal((await logTexts(page)).length, reportLines.length + 1);

    await page.clock.runFor(2000);
    const encodes = async () =>
        (await bridgeCalls(page)).filter((c) => c.command === 'transpile_code');
    assert.equal((await encodes()).length, 0);

    // Only a trailing blank: the text differs, although what is sent is the same.
    const source = await page.inputValue('#code-input');
    await setEditor(page, source + ' ');
    await page.clock.runFor(500);
    assert.deepEqual((await encodes()).map((c) => c.args.input), [source]);
    assert.deepEqual(await logTexts(page), ['\u26A1 Encoding...'], 'the encode cleared the log');
    assert.deepEqual(await status(page), {text: 'Transpiling...', className: 'running'});

    // No further change, no further encode.
    await page.clock.runFor(2000);
    assert.equal((await encodes()).length, 1);

    await setEditor(page, 'int g(void);');
    await page.clock.runFor(500);
    assert.deepEqual((await encodes()).map((c) => c.args.input), [source, 'int g(void);']);
});

test('switching watch mode off stops watching; a pending encode still finishes', async (t) => {
    const page = await openPage(t, {clock: true, host: {transpile_code: {hold: true}}});
    await page.check('#watch-toggle');
    await setEditor(page, 'int f(void);');
    await page.clock.runFor(500);
    await page.uncheck('#watch-toggle');
    assert.deepEqual(await status(page), {text: 'Ready', className: ''});
    assert.deepEqual((await logLines(page)).map((l) => [l.text, l.className]), [
        ['\u26A1 Encoding...\n', 'info'],
        ['Watch mode stopped.\n', 'dim'],
    ]);

    await setEditor(page, 'int h(void);');
    await page.clock.runFor(2000);
    assert.equal((await bridgeCalls(page)).filter((c) => c.command === 'transpile_code').length, 1);

    await settle(page, 'transpile_code', {answer: '{"functions": 1}'});
    await page.waitForFunction(
        () => document.getElementById('status-text').textContent === 'Complete');
    assert.ok((await logTexts(page)).includes('\n  Functions: 1'));
});

test('only the newest encode shows its answer, whatever order the answers come in', async (t) => {
    // A half-typed line is encoded, then the corrected one; the first answer comes last.
    const watch = async (page) => {
        await page.clock.runFor(500);
    };
    const cases = [
        {name: 'Watch', setUp: (page) => page.check('#watch-toggle'), first: watch, second: watch},
        {
            name: 'Encode',
            first: (page) => page.click('#encode-btn'),
            second: (page) => page.click('#encode-btn')
        },
        {
            name: 'Bench',
            first: (page) => page.click('#encode-btn'),
            second: (page) => page.click('#bench-btn')
        },
    ];
    for (const {name, setUp, first, second} of cases) {
        const page = await openPage(t, {clock: true, host: {transpile_code: {hold: true}}});
        if (setUp)
            await setUp(page);
        await setEditor(page, 'int f(void) {');
        await first(page);
        await setEditor(page, 'int f(void) {}');
        await second(page);
        await settle(page, 'transpile_code', {answer: '{"functions": 1}'}, {newest: true});
        await page.waitForFunction(
            () => document.getElementById('status-text').className === 'success');
        await settle(page, 'transpile_code', {reject: 'jex_gui_input.c:1:14: error: expected }'});
        await page.clock.runFor(1000);
        const texts = await logTexts(page);
        assert.ok(
            !texts.some((line) => line.startsWith('Error: ')), name + ': ' + texts.join(' / '));
        assert.ok(
            texts.includes('\n\u2705 Transpilation complete!') ||
                texts.includes('\n  \u26A1 JEX is 18.2% faster than clang -O2'),
            name + ': the newer result stays: ' + texts.join(' / '));
        assert.equal((await status(page)).className, 'success', name);
    }
});

test('Clear while watching leaves only the empty-editor warning', async (t) => {
    const page = await openPage(t, {clock: true});
    await page.check('#watch-toggle');
    await page.click('#clear-code');
    await page.clock.runFor(500);
    assert.deepEqual(
        (await logLines(page)).map((l) => [l.text, l.className]),
        [['Please write C code first.\n', 'warn']]);
    assert.deepEqual(await status(page), {text: 'Ready', className: ''});
    await page.clock.runFor(2000);
    assert.equal((await logTexts(page)).length, 1, 'one warning per change seen');
});
