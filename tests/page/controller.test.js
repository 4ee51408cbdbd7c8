// Encode, Run, Load and Clear with their shortcuts, in both modes.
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
    setEditor,
} = require('./harness');

useBrowser();

const EXAMPLE_SUMMARY = [
    ['\u26A1 Encoding...', 'info'],
    ['\n\u2705 Transpilation complete!', 'success'],
    ['\n  Functions: 2', 'dim'],
    ['  Loops:     0', 'dim'],
    ['  Lines:     8 C \u2192 9 .v', 'dim'],
    ['  .jex:      283 bytes', 'dim'],
    ['  Binary:    55192 bytes', 'dim'],
    ['  Time:      0.5s', 'dim'],
    ['\n\u{1F4A1} Run, bench, or watch to continue.', 'info'],
];

const asPairs = async (page) =>
    (await logLines(page)).map(({text: line, className}) => [line.replace(/\n$/, ''), className]);

test('development mode encodes the example program to 2, 0, 8, 9, 283 and 55192', async (t) => {
    const page = await openPage(t, {clock: true});
    await page.click('#encode-btn');
    assert.deepEqual(await status(page), {text: 'Transpiling (dev mode)...', className: 'running'});
    await page.clock.runFor(500);
    assert.deepEqual(await asPairs(page), EXAMPLE_SUMMARY);
    assert.deepEqual(await status(page), {text: 'Complete', className: 'success'});
    assert.equal(await text(page, '#compile-time'), '0.5s (dev)');
    assert.equal(await text(page, '#binary-size'), '~55KB (est)');
    assert.equal(await text(page, '#cache-size'), '1 entry');
    assert.deepEqual(page.errors, []);
});

test(
    'an elapsed text of 1.0 shows as "1.0s (dev)" in the slot and as "1s" in the summary',
    async (t) => {
        const page = await openPage(t, {clock: true});
        await page.click('#encode-btn');
        await page.clock.fastForward(1000);
        assert.equal(await text(page, '#compile-time'), '1.0s (dev)');
        assert.ok((await logTexts(page)).includes('  Time:      1s'));
    });

test(
    'development-mode estimates count only code lines and the function and loop patterns',
    async (t) => {
        // The output lines and the size are what the user reads: 1.2 lines out per code line
        // and 1.5 bytes per character of the trimmed text, rounded down.
        const cases = [
            // [source, functions, loops, lines in, lines out, .jex bytes]
            ['static int helper(int x) {\n    return x;\n}', 1, 0, 3, 3, 63],
            ['int *make(void);\nchar* name(void);', 0, 0, 2, 2, 51],
            ['    compute(a, b);\n    // int commented(void);\n#define N 4', 0, 0, 1, 1, 81],
            ['for(;;) {}\nwhile (x) {}\nformat(x);\nfor (i = 0; i < n; i++) {}', 0, 3, 4, 4, 91],
            ['\n\n   \nvoid f (void) { while(1) {} }\n', 1, 1, 1, 1, 43],
            ['a;\nb;\nc;\nd;\ne;', 0, 0, 5, 6, 21],
        ];
        for (const [source, functions, loops, linesIn, linesOut, jexSize] of cases) {
            const page = await openPage(t, {clock: true});
            await setEditor(page, source);
            await page.click('#encode-btn');
            await page.clock.runFor(500);
            const lines = await logTexts(page);
            assert.deepEqual(
                lines.slice(2, 7),
                [
                    '\n  Functions: ' + functions,
                    '  Loops:     ' + loops,
                    `  Lines:     ${linesIn} C \u2192 ${linesOut} .v`,
                    `  .jex:      ${jexSize} bytes`,
                    '  Binary:    55192 bytes',
                ],
                JSON.stringify(source));
        }
    });

test(
    'host mode sends the trimmed editor text and prints each answer value after column 13',
    async (t) => {
        const cases = [
            {
                answer: {
                    functions: 7,
                    loops: 3,
                    lines_in: 120,
                    lines_out: 144,
                    jex_size: 4096,
                    binary_size: 1,
                    compile_time: 0.25
                },
                values: ['7', '3', '120 C \u2192 144 .v', '4096 bytes', '1 bytes', '0.25s'],
            },
            {
                // A missing key prints "undefined"; 1.0 prints in its shortest form; texts as they
                // are.
                answer: {
                    functions: 1.0,
                    loops: 'many',
                    lines_in: 2,
                    jex_size: 10,
                    binary_size: 0,
                    compile_time: 1.5
                },
                values: ['1', 'many', '2 C \u2192 undefined .v', '10 bytes', '0 bytes', '1.5s'],
            },
        ];
        const labels = ['Functions:', 'Loops:', 'Lines:', '.jex:', 'Binary:', 'Time:'];
        for (const {answer, values} of cases) {
            const page =
                await openPage(t, {host: {transpile_code: {answer: JSON.stringify(answer)}}});
            await setEditor(page, '\n\n  int main() { return 0; }  \n\t');
            await page.click('#encode-btn');
            await page.waitForSelector('#output-content > :nth-child(9)');
            const lines = await logTexts(page);
            lines.slice(2, 8).forEach((line, i) => {
                const body = line.replace(/^\n/, '');
                assert.equal(body.slice(0, 13), '  ' + labels[i].padEnd(11));
                assert.equal(body.slice(13), values[i]);
            });
            const calls =
                (await bridgeCalls(page)).filter((call) => call.command === 'transpile_code');
            assert.deepEqual(
                calls, [{command: 'transpile_code', args: {input: 'int main() { return 0; }'}}]);
            assert.deepEqual(await status(page), {text: 'Complete', className: 'success'});
            assert.equal(
                await text(page, '#binary-size'), '', 'the size slot is never set in host mode');
            assert.equal(await text(page, '#cache-size'), '1 entry');
        }
    });

test('the host elapsed time is written with one decimal, a half rounding up', async (t) => {
    const cases = [[0, '0.0s'], [1249, '1.2s'], [1250, '1.3s'], [2340, '2.3s']];
    for (const [waitMs, expected] of cases) {
        const page = await openPage(t, {clock: true, host: {}});
        await page.click('#encode-btn');
        await page.clock.fastForward(waitMs);
        await settle(page, 'transpile_code', {answer: '{}'});
        await page.waitForSelector('#output-content > :nth-child(9)');
        assert.equal(await text(page, '#compile-time'), expected, `${waitMs} ms`);
    }
});

test('encode failures show the error text literally and stop Encode and Run', async (t) => {
    const hostileText = 'Compilation failed: <b>bad</b> & <script>x</script> &amp;';
    const cases = [
        {
            button: '#encode-btn',
            first: '\u26A1 Encoding...',
            plan: {reject: hostileText},
            error: 'Error: ' + hostileText,
            compileTime: ''
        },
        {
            button: '#run-btn',
            first: '\u25B6 Running...',
            plan: {reject: 'Command x not found'},
            error: 'Error: Command x not found',
            compileTime: ''
        },
        // An answer that is not JSON has already set the elapsed time when parsing fails.
        {
            button: '#encode-btn',
            first: '\u26A1 Encoding...',
            plan: {answer: 'not json <&>'},
            error: /^Error: SyntaxError: .+/,
            compileTime: /^\d+\.\ds$/
        },
    ];
    for (const {button, first, plan, error, compileTime} of cases) {
        const page = await openPage(t, {host: {transpile_code: plan}});
        await page.click(button);
        await page.waitForSelector('#output-content > .error');
        const lines = await asPairs(page);
        assert.equal(lines.length, 2);
        assert.deepEqual(lines[0], [first, 'info']);
        assert.match(
            lines[1][0],
            error instanceof RegExp ? error : new RegExp('^' + escapeRegExp(error) + '$'));
        assert.equal(lines[1][1], 'error');
        assert.equal(
            await page.$$eval('#output-content *', (all) => all.length), 2, 'no markup was parsed');
        assert.deepEqual(await status(page), {text: 'Failed', className: 'error'});
        assert.match(
            await text(page, '#compile-time'),
            compileTime instanceof RegExp ? compileTime : new RegExp('^' + compileTime + '$'));
        assert.equal(await text(page, '#cache-size'), '...');
    }
});

function escapeRegExp(s) { return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'); }

test('Run encodes and prints the simulated program output without a summary', async (t) => {
    const page = await openPage(t, {clock: true});
    await page.click('#run-btn');
    await page.clock.runFor(500);
    assert.deepEqual(await asPairs(page), [
        ['\u25B6 Running...', 'info'],
        ['\n\u{1F4BB} Program output:', 'info'],
        ['  (simulated \u2014 compile with JEX CLI for real output)', 'dim'],
    ]);
    assert.equal(await text(page, '#cache-size'), '...');
    assert.deepEqual(await status(page), {text: 'Complete', className: 'success'});
});

test('with an empty editor only Encode speaks, and nothing is cleared or called', async (t) => {
    const cases = [
        ['#encode-btn', ['Please write C code first.']],
        ['#run-btn', []],
        ['#bench-btn', []],
        ['#report-btn', []],
    ];
    for (const [button, added] of cases) {
        const page = await openPage(t, {clock: true, host: {transpile_code: {answer: '{}'}}});
        await page.check('#watch-toggle');
        await page.uncheck('#watch-toggle');
        const before = await logTexts(page);
        await setEditor(page, '  \t\n \n\t ');
        await page.click(button);
        await page.clock.runFor(2000);
        const after = await asPairs(page);
        assert.deepEqual(after.map(([line]) => line), [...before, ...added], button);
        if (added.length)
            assert.equal(after.at(-1)[1], 'warn');
        assert.deepEqual(await status(page), {text: 'Ready', className: ''}, button);
        const encodes =
            (await bridgeCalls(page)).filter((call) => call.command === 'transpile_code');
        assert.equal(encodes.length, 0, button);
    }
});

test('keyboard shortcuts start their action inside the editor and insert nothing', async (t) => {
    const cases = [
        ['Control+Enter', '\u26A1 Encoding...'],
        ['Meta+Enter', '\u26A1 Encoding...'],
        ['Control+r', '\u25B6 Running...'],
        ['Meta+r', '\u25B6 Running...'],
        ['Control+Shift+R', null],
        ['Enter', null],
    ];
    for (const [keys, firstLine] of cases) {
        const page = await openPage(t, {host: {}});
        const source = await page.inputValue('#code-input');
        await page.focus('#code-input');
        await page.evaluate(() => document.getElementById('code-input').setSelectionRange(5, 5));
        // The window sees the key last, after the page's own listener on the document.
        await page.evaluate(() => window.addEventListener('keydown', (event) => {
            window.lastKeyPrevented = event.defaultPrevented;
        }));
        await page.keyboard.press(keys);
        const lines = await logTexts(page);
        assert.equal(await page.evaluate(() => window.lastKeyPrevented), Boolean(firstLine), keys);
        if (firstLine) {
            assert.deepEqual(lines, [firstLine], keys);
            assert.equal(
                await page.inputValue('#code-input'), source, keys + ' left the editor as it was');
            assert.equal(
                (await bridgeCalls(page)).filter((c) => c.command === 'transpile_code').length, 1,
                keys);
        } else {
            assert.deepEqual(lines, [], keys);
        }
    }
});

test('Clear empties the editor, log and slots, and keeps the tiles', async (t) => {
    const page = await openPage(t, {clock: true});
    await page.click('#encode-btn');
    await page.clock.runFor(500);
    await page.click('#clear-code');
    assert.equal(await page.inputValue('#code-input'), '');
    assert.equal(await page.$eval('#code-input', (el) => el.matches(':placeholder-shown')), true);
    assert.deepEqual(await logTexts(page), []);
    assert.deepEqual(await status(page), {text: 'Ready', className: ''});
    assert.equal(await page.getAttribute('#status-text', 'class'), null);
    assert.equal(await text(page, '#compile-time'), '');
    assert.equal(await text(page, '#binary-size'), '');
    assert.equal(await text(page, '#cache-size'), '1 entry');
    assert.equal(await text(page, '#node-list'), '9/9 nodes online (dev)');
});

test('Load reads the chosen file into the editor and appends one line below the log', async (t) => {
    const page = await openPage(t, {host: {}});
    await page.click('#report-btn');
    const before = await logTexts(page);
    const content = '// loaded\nint main(void) { return 0; }\n'.padEnd(118, ' ') + '\u00e9';
    const bytes = Buffer.from(content, 'utf8');
    assert.equal(bytes.length, 120);

    const [chooser] =
        await Promise.all([page.waitForEvent('filechooser'), page.click('#load-file')]);
    assert.equal(chooser.isMultiple(), false);
    assert.equal(
        await chooser.element().evaluate((el) => [el.accept, el.isConnected].join()),
        '.c,.h,false');
    await chooser.setFiles({name: 'a.c', mimeType: 'text/x-csrc', buffer: bytes});
    await page.waitForFunction(
        () => document.getElementById('output-content').children.length > 0 &&
            document.getElementById('output-content')
                .lastElementChild.textContent.startsWith('\u{1F4C2}'));

    assert.equal(await page.inputValue('#code-input'), content);
    const lines = await asPairs(page);
    assert.deepEqual(lines.map(([line]) => line), [...before, '\u{1F4C2} Loaded: a.c (120 bytes)']);
    assert.equal(lines.at(-1)[1], 'info');
    assert.deepEqual(await status(page), {text: 'Ready', className: ''});
    assert.equal((await bridgeCalls(page)).filter((c) => c.command === 'transpile_code').length, 0);
});
