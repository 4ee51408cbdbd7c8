// Compiler locations in a failed encode lead to their line (the shell's diagnostic_links.js
// over the page, with the line numbers it marks).
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {
    useBrowser, openPage, setEditor, setPlan, status, STUDIO_SCRIPTS,
} = require('./harness');

useBrowser();

const SHELL_SCRIPTS = STUDIO_SCRIPTS;
const HOLD_REST = { get_cluster_status: { hold: true }, run_gpu_benchmark: { hold: true } };

async function failWith(page, hostText, button = '#encode-btn') {
    await setPlan(page, 'transpile_code', { reject: hostText });
    await page.click(button);
    await page.waitForFunction(() => document.getElementById('status-text').textContent === 'Failed');
}

// The failure line: its text, its child nodes as [kind, text], and its links' texts.
const failureLine = (page) => page.$eval('#output-content > .error', (line) => ({
    text: line.textContent,
    nodes: [...line.childNodes].map((node) => [node.nodeName, node.textContent]),
    links: [...line.querySelectorAll('a.diagnostic-link')].map((link) => link.textContent),
}));

const caret = (page) => page.$eval('#code-input', (el) => {
    const before = el.value.slice(0, el.selectionStart);
    const lines = before.split('\n');
    return { focused: document.activeElement === el, line: lines.length, column: lines[lines.length - 1].length + 1 };
});

test('locations of the scratch file become links and the text around them stays as sent', async (t) => {
    const cases = [
        ['gcc, with column', "/tmp/jex_gui_input.c:5:12: error: expected ';' before '}' token",
            ['/tmp/jex_gui_input.c:5:12']],
        ['gcc, function context and excerpt',
            "/run/user/0/jex_gui_input.c: In function 'main':\n/run/user/0/jex_gui_input.c:3:5: warning: unused variable 'x'\n    3 |     int x;\n      |     ^",
            ['/run/user/0/jex_gui_input.c:3:5']],
        ['without column', 'jex_gui_input.c:7: error: old-style definition', ['jex_gui_input.c:7']],
        ['clang, relative, fatal', "scratch/jex_gui_input.c:2:10: fatal error: 'nothere.h' file not found",
            ['scratch/jex_gui_input.c:2:10']],
        ['included header is not the editor',
            'In file included from /tmp/jex_gui_input.c:1:\n/usr/include/stdio.h:33:10: error: broken',
            ['/tmp/jex_gui_input.c:1']],
        ['Windows paths', 'C:\\Users\\me\\Temp\\jex_gui_input.c:4:2: error: a\nC:\\src\\other.c:3:1: error: b\nD:jex_gui_input.c:9: note: c',
            ['C:\\Users\\me\\Temp\\jex_gui_input.c:4:2', 'D:jex_gui_input.c:9']],
        ['several on one line', 'jex_gui_input.c:1:1: error: a; jex_gui_input.c:2:3: warning: b (jex_gui_input.c:8)',
            ['jex_gui_input.c:1:1', 'jex_gui_input.c:2:3']],
        ['look-alike names', 'my_jex_gui_input.c:3:1: error: a\njex_gui_input.cpp:3:1: error: b\njex_gui_input.c:x:1: c',
            []],
        ['markup stays text', '<img src=x onerror="window.__injected=1">:3:1: error: <b>bold</b>\n<i>jex_gui_input.c:6:1:</i> x',
            ['jex_gui_input.c:6:1']],
    ];
    const page = await openPage(t, { host: HOLD_REST, shellScripts: SHELL_SCRIPTS });
    for (const [name, hostText, links] of cases) {
        await failWith(page, 'Compilation failed: ' + hostText);
        const line = await failureLine(page);
        assert.equal(line.text, 'Error: Compilation failed: ' + hostText + '\n', name);
        assert.deepEqual(line.links, links, name);
        assert.ok(line.nodes.every(([kind]) => kind === '#text' || kind === 'A'), name);
        assert.ok(line.nodes.filter(([kind]) => kind === 'A').map(([, text]) => text).join() === links.join(), name);
    }
    assert.equal(await page.$$eval('#output-content img, #output-content b, #output-content i', (all) => all.length), 0);
    assert.equal(await page.evaluate(() => window.__injected), undefined);
    assert.deepEqual(page.errors, []);
});

test('activating a location puts the caret on its line and column and focuses the editor', async (t) => {
    const filler = Array.from({ length: 300 }, (_, i) => 'int v' + i + ';');
    const cases = [
        // [name, editor text, host text, expected caret line and column]
        ['line and column', 'int main() {\n    int x = 1\n    return x;\n}',
            'jex_gui_input.c:3:5: error: expected', { line: 3, column: 5 }],
        ['line only', 'int a;\nint b;\nint c', 'jex_gui_input.c:2: error: x', { line: 2, column: 1 }],
        // The page sends the text trimmed: compiler line 1 is the first line that is not blank.
        ['leading blank lines', '\n\n  int main( {\n}', 'jex_gui_input.c:1:11: error: x', { line: 3, column: 13 }],
        // gcc counts a tab to the next multiple of 8 and shows its excerpt margin.
        ['gcc tab columns', 'int f(void) {\n\tint y = 2\n}',
            'jex_gui_input.c:2:14: error: x\n    2 | \tint y = 2\n      |         ^', { line: 2, column: 7 }],
        ['beyond the line', 'int a;\nint b;', 'jex_gui_input.c:2:40: error: x', { line: 2, column: 7 }],
        ['far down', filler.join('\n'), 'jex_gui_input.c:280:5: error: x', { line: 280, column: 5 }],
    ];
    const page = await openPage(t, { host: HOLD_REST, shellScripts: SHELL_SCRIPTS });
    for (const [name, source, hostText, expected] of cases) {
        await setEditor(page, source);
        await page.$eval('#code-input', (el) => { el.scrollTop = 0; el.blur(); });
        await failWith(page, 'Compilation failed: ' + hostText);
        await page.click('a.diagnostic-link');
        assert.deepEqual(await caret(page), { focused: true, ...expected }, name);
        const visible = await page.$eval('#code-input', (el, line) => {
            const lineHeight = parseFloat(getComputedStyle(el).lineHeight);
            const top = 16 + (line - 1) * lineHeight;
            return top >= el.scrollTop && top + lineHeight <= el.scrollTop + el.clientHeight;
        }, expected.line);
        assert.ok(visible, name + ': the line is in view');
    }
    // Enter on a focused link does the same.
    await setEditor(page, 'int a;\nint b;\nint c;');
    await failWith(page, 'Compilation failed: jex_gui_input.c:3:2: error: x');
    await page.focus('a.diagnostic-link');
    await page.keyboard.press('Enter');
    assert.deepEqual(await caret(page), { focused: true, line: 3, column: 2 });
    assert.deepEqual(page.errors, []);
});

test('F8 and Shift+F8 step through the locations of Encode, Run and Bench failures', async (t) => {
    const page = await openPage(t, { host: HOLD_REST, shellScripts: SHELL_SCRIPTS });
    await setEditor(page, Array.from({ length: 9 }, (_, i) => 'int v' + i + ';').join('\n'));
    const text = 'Compilation failed: jex_gui_input.c:2:1: error: a\njex_gui_input.c:5:3: warning: b\njex_gui_input.c:8:2: error: c';
    for (const button of ['#encode-btn', '#run-btn', '#bench-btn']) {
        await failWith(page, text, button);
        await page.focus('#encode-btn');
        const visited = [];
        for (const key of ['F8', 'F8', 'F8', 'F8', 'Shift+F8', 'Shift+F8']) {
            await page.keyboard.press(key);
            const { focused, line, column } = await caret(page);
            assert.ok(focused, button);
            visited.push(line + ':' + column);
        }
        assert.deepEqual(visited, ['2:1', '5:3', '8:2', '2:1', '8:2', '5:3'], button);
    }
    assert.deepEqual(page.errors, []);
});

test('lines with errors and with warnings are marked with their messages until the next Encode', async (t) => {
    const page = await openPage(t, { host: HOLD_REST, shellScripts: SHELL_SCRIPTS });
    await setEditor(page, Array.from({ length: 9 }, (_, i) => 'int v' + i + ';').join('\n'));
    await failWith(page, 'Compilation failed: /tmp/jex_gui_input.c: In function \'main\':\n' +
        "/tmp/jex_gui_input.c:2:1: warning: unused variable 'v1'\n" +
        "/tmp/jex_gui_input.c:2:5: error: expected ';'\n" +
        '/tmp/jex_gui_input.c:4:1: warning: implicit declaration\n' +
        '/tmp/jex_gui_input.c:4:1: note: declared here\n' +
        '/tmp/jex_gui_input.c:6:1: note: only a note\n' +
        '/usr/include/stdio.h:7:1: error: not the editor\n' +
        'jex_gui_input.c:7:1: fatal error: gone');
    const marks = () => page.$$eval('.line-numbers-lines > span', (numbers) => numbers
        .map((number) => [number.textContent, number.className.replace('current', '').trim(), number.title])
        .filter(([, className, title]) => className || title));
    assert.deepEqual(await marks(), [
        ['2', 'mark-error', "warning: unused variable 'v1'\nerror: expected ';'"],
        ['4', 'mark-warning', 'warning: implicit declaration'],
        ['7', 'mark-error', 'fatal error: gone'],
    ]);
    const colours = await page.$$eval('.line-numbers-lines > .mark-error, .line-numbers-lines > .mark-warning',
        (numbers) => numbers.map((number) => getComputedStyle(number).color));
    const palette = await page.evaluate(() => {
        const probe = document.createElement('span');
        document.body.appendChild(probe);
        const colour = (name) => { probe.style.color = `var(${name})`; return getComputedStyle(probe).color; };
        const found = { red: colour('--red'), yellow: colour('--yellow') };
        probe.remove();
        return found;
    });
    assert.deepEqual(colours, [palette.red, palette.yellow, palette.red]);

    await setPlan(page, 'transpile_code', { hold: true });
    await page.click('#encode-btn');
    assert.deepEqual(await marks(), []);
    assert.deepEqual(page.errors, []);
});

test('marks and F8 targets belong to the text they were found in: a whole-text replace drops them', async (t) => {
    const page = await openPage(t, { host: HOLD_REST, shellScripts: SHELL_SCRIPTS });
    const marked = () => page.$$eval('.line-numbers-lines > span[class*="mark-"]', (numbers) =>
        numbers.map((number) => number.textContent));
    for (const replace of ['Clear', 'a shell restore']) {
        await setEditor(page, Array.from({ length: 9 }, (_, i) => 'int v' + i + ';').join('\n'));
        await failWith(page, 'Compilation failed: jex_gui_input.c:5:1: error: a');
        assert.deepEqual(await marked(), ['5'], replace);
        if (replace === 'Clear') {
            await page.click('#clear-code');
        } else {
            // What the shell's restore and open do: one edit request for the whole text.
            await page.$eval('#code-input', (el) => el.dispatchEvent(new CustomEvent('edit-request',
                { detail: JSON.stringify({ text: 'int a;\n'.repeat(20) }) })));
        }
        assert.deepEqual(await marked(), [], replace);
        const before = await caret(page);
        await page.keyboard.press('F8');
        assert.deepEqual(await caret(page), before, `F8 after ${replace} leads nowhere`);
    }
    assert.deepEqual(page.errors, []);
});

test('a long quoted line in the diagnostics is read in linear time', async (t) => {
    // A quadratic reading of a 600,000-character line holding hundreds of thousands of commas
    // would hold the page for hours; read in one pass it is at once, and the test's own time
    // limit tells the two apart.
    const page = await openPage(t, { host: HOLD_REST, shellScripts: SHELL_SCRIPTS });
    await setEditor(page, 'int a;\nint b[] = {1};\n');
    const longLine = 'int b[] = {' + '1,'.repeat(300000) + '1};';
    await failWith(page, 'Compilation failed: /tmp/jex_gui_input.c:2:11: error: too long\n    2 | ' +
        longLine + '\n      |           ^\njex_gui_input.c:1:1: warning: after');
    const line = await failureLine(page);
    assert.deepEqual(line.links, ['/tmp/jex_gui_input.c:2:11', 'jex_gui_input.c:1:1']);
    await page.click('a.diagnostic-link');
    assert.deepEqual(await caret(page), { focused: true, line: 2, column: 11 });
    assert.deepEqual(page.errors, []);
});
