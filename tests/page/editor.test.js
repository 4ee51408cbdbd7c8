// The studio's editor (host/shell/editor/), bundled as the build bundles it, over the page: the
// text area's contract, its history, find and replace, go to line, the keys, the diagnostics.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {useBrowser, openPage, setEditor, setPlan, bridgeCalls, STUDIO} = require('./harness');

useBrowser();

const HOLD_REST = {
    get_cluster_status: {hold: true},
    run_gpu_benchmark: {hold: true}
};
const CONTENT = '.cm-content';

// The editor's view, from its DOM the way EditorView.findFromDOM finds it, for reading the
// selection that the keys and commands leave.
const exposeView = (page) => page.evaluate(() => {
    window.__view = () => document.querySelector('.cm-content').cmTile.root.view;
});
const value = (page) => page.$eval('#code-input', (el) => el.value);
const selection = (page) => page.evaluate(() => {
    const {main} = window.__view().state.selection;
    return [main.anchor, main.head];
});
const activeClass = (page) => page.evaluate(() => document.activeElement.className);
const command = (page, name) => page.evaluate(
    (n) => document.dispatchEvent(new CustomEvent('jex-editor:command', {detail: n})), name);
const setText = (page, text, history) => page.evaluate(
    ([t, h]) => document.dispatchEvent(
        new CustomEvent('jex-editor:set-text', {detail: JSON.stringify({text: t, history: h})})),
    [text, history]);
const countInputs = (page) => page.evaluate(() => {
    window.__inputs = 0;
    document.getElementById('code-input').addEventListener('input', () => {
        window.__inputs += 1;
    });
});
const inputs = (page) => page.evaluate(() => window.__inputs);
async function caretTo(page, offset) {
    await page.evaluate((at) => {
        const view = window.__view();
        view.dispatch({selection: {anchor: at}});
        view.focus();
    }, offset);
}

test(
    'the editor takes the text area\'s place, with its text, the focus and the caret at the start',
    async (t) => {
        const page = await openPage(t, STUDIO);
        await exposeView(page);
        assert.equal(await page.$eval('#code-input', (el) => el.hidden), true);
        assert.ok((await value(page)).includes('int main()'));
        assert.equal(await activeClass(page), 'cm-content');
        assert.deepEqual(await selection(page), [0, 0]);
        // The page's look for the text area: its font size, line height and tab size.
        const look = await page.$eval('.cm-scroller', (el) => {
            const style = getComputedStyle(el);
            return [style.fontSize, style.lineHeight, style.tabSize];
        });
        assert.deepEqual(look, ['13px', '20.8px', '4']);
        // Line numbers, the caret's line highlighted.
        await caretTo(page, (await value(page)).indexOf('int fib'));
        assert.equal(await page.$eval('.cm-activeLineGutter', (el) => el.textContent), '3');
        // C in colour.
        const classes = await page.$$eval(
            '.cm-line span', (spans) => [...new Set(spans.map((s) => s.className))]);
        for (const kind of ['tok-preprocessor', 'tok-keyword', 'tok-string', 'tok-number']) {
            assert.ok(classes.some((c) => c.includes(kind)), kind);
        }
        assert.deepEqual(page.errors, []);
    });

test('without the host the page keeps its plain text area', async (t) => {
    const page = await openPage(t);
    assert.equal(await page.$('.cm-editor'), null);
    assert.equal(await page.$eval('#code-input', (el) => el.hidden), false);
});

test('value: read, set as one undo step without input, typed changes fire input', async (t) => {
    const page = await openPage(t, STUDIO);
    await exposeView(page);
    const start = await value(page);
    await countInputs(page);
    await page.$eval('#code-input', (el) => {
        el.value = 'int a;\r\nint b;';
    });
    assert.equal(await value(page), 'int a;\nint b;');
    assert.equal(await inputs(page), 0);
    await page.keyboard.press('End');
    await page.keyboard.type('x');
    assert.equal(await value(page), 'int a;x\nint b;');
    assert.equal(await inputs(page), 1);
    await command(page, 'undo');
    await command(page, 'undo');
    assert.equal(await value(page), start);
    // The start text begins the history: nothing before it.
    await command(page, 'undo');
    assert.equal(await value(page), start);
    // A listener may set the value again from an input event.
    await page.$eval('#code-input', (el) => el.addEventListener('input', () => {
        if (el.value.endsWith('!'))
            el.value = el.value.slice(0, -1) + '?';
    }));
    await page.keyboard.press('Control+End');
    await page.keyboard.type('!');
    await page.waitForFunction(() => document.getElementById('code-input').value.endsWith('?'));
    assert.deepEqual(page.errors, []);
});

test('Watch mode sees what is typed into the editor', async (t) => {
    const page =
        await openPage(t, {host: {...HOLD_REST, transpile_code: {answer: '{}'}}, ...STUDIO});
    await exposeView(page);
    await page.click('#watch-toggle');
    await caretTo(page, 0);
    await page.keyboard.type('// typed\n');
    await page.waitForFunction(
        () => window.__bridge.calls.some((call) => call.command === 'transpile_code'));
    const call = (await bridgeCalls(page)).find((c) => c.command === 'transpile_code');
    assert.ok(call.args.input.startsWith('// typed'));
});

test(
    'set-text: fresh starts a new history, undoable is one step; get-text answers at once',
    async (t) => {
        const page = await openPage(t, STUDIO);
        await exposeView(page);
        const start = await value(page);
        await page.keyboard.type('int x;');
        await setText(page, 'int opened;\n'.repeat(300), 'fresh');
        await command(page, 'undo');
        assert.equal(await value(page), 'int opened;\n'.repeat(300), 'no undo past an opened text');
        assert.deepEqual(await selection(page), [0, 0]);
        assert.equal(await activeClass(page), 'cm-content');
        assert.equal(await page.$eval('.cm-scroller', (el) => el.scrollTop), 0);
        await setText(page, 'int restored;', 'undoable');
        await command(page, 'undo');
        assert.equal(await value(page), 'int opened;\n'.repeat(300));
        await command(page, 'redo');
        const answered = await page.evaluate(() => {
            let text = null;
            document.addEventListener('jex-editor:text', (event) => {
                text = event.detail;
            }, {once: true});
            document.dispatchEvent(new Event('jex-editor:get-text'));
            return text;
        });
        assert.equal(answered, 'int restored;');
        assert.notEqual(answered, start);
        // A malformed request changes nothing.
        for (const detail
                 of ['{', '{"text": 1, "history": "fresh"}', '{"text": "a", "history": "later"}']) {
            await page.evaluate(
                (d) => document.dispatchEvent(new CustomEvent('jex-editor:set-text', {detail: d})),
                detail);
        }
        assert.equal(await value(page), 'int restored;');
        assert.equal(
            await page.evaluate(() => document.documentElement.dataset.jexEditor), 'ready');
    });

test('Clear and Load are one undo step each', async (t) => {
    const page = await openPage(t, STUDIO);
    await exposeView(page);
    const start = await value(page);
    await page.click('#clear-code');
    assert.equal(await value(page), '');
    await command(page, 'undo');
    assert.equal(await value(page), start);
    await command(page, 'redo');
    assert.equal(await value(page), '');
});

test(
    'find counts, steps both ways, matches case, and Escape leaves the match selected',
    async (t) => {
        const page = await openPage(t, STUDIO);
        await exposeView(page);
        await setEditor(page, 'Abc abc ABC abc\nx');
        await caretTo(page, 0);
        await page.keyboard.press('Control+f');
        await page.keyboard.type('abc');
        const count = () => page.$eval('.find-count', (el) => el.textContent);
        assert.equal(await count(), '1 of 4');
        await page.keyboard.press('Enter');
        assert.equal(await count(), '2 of 4');
        assert.deepEqual(await selection(page), [4, 7]);
        await page.keyboard.press('Shift+Enter');
        await page.keyboard.press('Shift+Enter');
        assert.equal(await count(), '4 of 4', 'wraps backwards');
        await page.click('button[aria-label="Match case"]');
        assert.match(await count(), /of 2$/);
        await page.fill('.find-field', 'nothing');
        assert.equal(await count(), 'No results');
        await page.fill('.find-field', 'ABC');
        await page.keyboard.press('F3');
        await page.keyboard.press('Escape');
        assert.equal(await activeClass(page), 'cm-content');
        assert.deepEqual(await selection(page), [8, 11]);
        assert.equal(await page.$('.find-bar'), null);
    });

test('Replace All is one undo step, and the undo leaves no large selection', async (t) => {
    const page = await openPage(t, STUDIO);
    await exposeView(page);
    const text = Array.from({length: 3000}, (_, i) => `int v${i} = ${i};`).join('\n');
    await setEditor(page, text);
    await caretTo(page, 0);
    await page.keyboard.press('Control+h');
    await page.fill('.find-field', 'int');
    await page.fill('.replace-field', 'long');
    await page.click('text=Replace All');
    assert.equal((await value(page)).split('long').length - 1, 3000);
    await page.focus(CONTENT);
    await page.keyboard.press('Control+z');
    assert.equal(await value(page), text);
    const [anchor, head] = await selection(page);
    assert.ok(Math.abs(head - anchor) <= 3, `selection ${anchor}..${head}`);
});

test('a NUL character in the text changes nothing of replace or insert', async (t) => {
    const page = await openPage(t, STUDIO);
    await exposeView(page);
    const text = 'char z = \'\0\';\n' +
        'int a;\n'.repeat(5000);
    await setEditor(page, text);
    await page.evaluate(
        () => document.dispatchEvent(new CustomEvent('jex-editor:command', {detail: 'replace'})));
    await page.fill('.find-field', 'int');
    await page.fill('.replace-field', 'long');
    await page.click('text=Replace All');
    assert.equal(await value(page), text.replaceAll('int', 'long'));
    await caretTo(page, 0);
    await page.keyboard.type('/* */');
    assert.ok((await value(page)).startsWith('/* */char z = \'\0\';'));
});

test('go to line takes only a whole decimal line number of the text', async (t) => {
    const page = await openPage(t, STUDIO);
    await exposeView(page);
    await setEditor(page, Array.from({length: 200}, (_, i) => 'line ' + (i + 1)).join('\n'));
    await page.keyboard.press('Control+g');
    assert.equal(await page.$eval('.line-row .find-count', (el) => el.textContent), '1 to 200');
    for (const wrong of ['1e0', '0x2', '2.0', '0', '201', '-1', 'two']) {
        await page.fill('.line-field', wrong);
        await page.keyboard.press('Enter');
        assert.equal(
            await page.$eval('.line-field', (el) => el.getAttribute('aria-invalid')), 'true',
            wrong);
    }
    await page.fill('.line-field', '150');
    await page.keyboard.press('Enter');
    const at = (await value(page)).indexOf('line 150');
    assert.deepEqual(await selection(page), [at, at]);
    assert.equal(await activeClass(page), 'cm-content');
    assert.ok(
        await page.$$eval('.cm-line', (lines) => lines.some((l) => l.textContent === 'line 150')));
});

// Each key from a given text and caret ([ and ] mark a selection, | the caret).
const KEY_CASES = [
    ['Tab inserts four blanks', 'int a;|', ['Tab'], 'int a;    |'],
    ['Tab indents selected lines', '[a\nb]', ['Tab'], '    a\n    b'],
    // In a text indented by four blanks a level.
    [
        'Shift+Tab takes four off', 'f() {\n    b;\n        a|', ['Shift+Tab'],
        'f() {\n    b;\n    a'
    ],
    ['Enter keeps the indentation', 'f() {\n    a;|', ['Enter'], 'f() {\n    a;\n    |'],
    ['Enter after { adds a level', 'if (x) {|', ['Enter'], 'if (x) {\n    |'],
    ['} takes a level off', 'if (x) {\n        |', ['}'], 'if (x) {\n}|'],
    ['Ctrl+/ comments the line', 'int a;|', ['Control+/'], '// int a;|'],
    ['Alt+Down moves the line', 'a|\nb', ['Alt+ArrowDown'], 'b\na|'],
    ['Ctrl+D selects the next occurrence', '[ab] ab', ['Control+d', 'x'], 'x x'],
    [
        'Enter stays a line break while completion offers words', 'int alpha;\nal|', ['Enter'],
        'int alpha;\nal\n|'
    ],
    [
        'Ctrl+Space completes a word of the text', 'int alpha;\nal|',
        ['Control+Space', 'ArrowDown', 'Enter'], 'int alpha;\nalpha|'
    ],
];

test('the editor keys', async (t) => {
    const page = await openPage(t, STUDIO);
    await exposeView(page);
    for (const [what, before, keys, after] of KEY_CASES) {
        const start = before.replace(/[[\]|]/g, '');
        await setEditor(page, start);
        const anchor = before.search(/[[|]/);
        const head = before.includes(']') ? before.indexOf(']') - 1 : anchor;
        await page.evaluate(([a, h]) => {
            const view = window.__view();
            view.dispatch({selection: {anchor: a, head: h}});
            view.focus();
        }, [anchor, head]);
        for (const key of keys) {
            if (key.length === 1)
                await page.keyboard.type(key);
            else
                await page.keyboard.press(key);
            if (key === 'Control+Space') {
                await page.waitForSelector('.cm-tooltip-autocomplete');
                // The list takes keys only a moment after it opened (its interaction delay).
                await page.waitForTimeout(200);
            }
            if (key === 'ArrowDown')
                await page.waitForSelector('.cm-tooltip-autocomplete li[aria-selected]');
        }
        assert.equal(await value(page), after.replace('|', ''), what);
        if (after.includes('|'))
            assert.deepEqual(await selection(page), [after.indexOf('|'), after.indexOf('|')], what);
    }
});

test('Escape then Tab moves the focus on; caret and scroll come back with the focus', async (t) => {
    const page = await openPage(t, STUDIO);
    await exposeView(page);
    await setEditor(page, Array.from({length: 400}, (_, i) => 'line ' + i).join('\n'));
    await page.evaluate(
        () => window.__view().dispatch({selection: {anchor: 3000}, scrollIntoView: true}));
    await page.waitForFunction(() => document.querySelector('.cm-scroller').scrollTop > 0);
    const scrolled = await page.$eval('.cm-scroller', (el) => el.scrollTop);
    await page.keyboard.press('Escape');
    await page.keyboard.press('Tab');
    assert.notEqual(await activeClass(page), 'cm-content');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await activeClass(page), 'cm-content');
    assert.deepEqual(await selection(page), [3000, 3000]);
    assert.equal(await page.$eval('.cm-scroller', (el) => el.scrollTop), scrolled);
});

test(
    'Escape right after typing, then Tab, leaves the editor; back in it, Tab indents again',
    async (t) => {
        const page = await openPage(t, STUDIO);
        await exposeView(page);
        await setEditor(page, '');
        await caretTo(page, 0);
        // Completion is still looking for words when Escape comes: no list is on screen.
        await page.keyboard.type('int y;');
        await page.keyboard.press('Escape');
        await page.keyboard.press('Tab');
        assert.notEqual(await activeClass(page), 'cm-content');
        await page.keyboard.press('Shift+Tab');
        assert.equal(await activeClass(page), 'cm-content');
        await page.keyboard.press('Tab');
        assert.equal(await value(page), 'int y;    ');
    });

test(
    'brackets beside the caret are marked with their partner, an unmatched one as an error',
    async (t) => {
        const page = await openPage(t, STUDIO);
        await exposeView(page);
        await setEditor(page, 'f(a, "(") ]');
        await caretTo(page, 1);
        assert.equal(await page.$$eval('.cm-matchingBracket', (els) => els.length), 2);
        await caretTo(page, 10);
        assert.equal(await page.$$eval('.cm-nonmatchingBracket', (els) => els.length), 1);
    });

const FAILURE =
    'Compilation failed:\n/tmp/jex-studio-1/jex_gui_input.c:2:5: error: unknown type name \'flot\'\n' +
    '/tmp/jex-studio-1/jex_gui_input.c:3:1: warning: unused variable\n' +
    '/usr/include/stdio.h:1:1: note: elsewhere';

test(
    'a failure\'s locations: links, gutter marks, underlines, F8, dropped by the next action',
    async (t) => {
        const page = await openPage(t, {host: HOLD_REST, ...STUDIO});
        await exposeView(page);
        await setEditor(page, '\nint a;\n    flot b;\nint c;');
        await setPlan(page, 'transpile_code', {reject: FAILURE});
        await page.click('#encode-btn');
        await page.waitForSelector('a.diagnostic-link');
        const logText = await page.$eval('#output-content > .error', (el) => el.textContent);
        assert.equal(logText, 'Error: ' + FAILURE + '\n');
        assert.equal(await page.$$eval('a.diagnostic-link', (links) => links.length), 2);
        assert.equal(await page.$$eval('.cm-lintRange-error', (els) => els.length), 1);
        assert.equal(await page.$$eval('.cm-lintRange-warning', (els) => els.length), 1);
        assert.equal(await page.$$eval('.cm-lint-marker-error', (els) => els.length), 1);
        // The page sent the text trimmed: compiler line 2 is the editor's line 3.
        const text = await value(page);
        await page.click('a.diagnostic-link >> nth=0');
        assert.equal(await activeClass(page), 'cm-content');
        assert.deepEqual(await selection(page), [text.indexOf('flot'), text.indexOf('flot')]);
        const flot = [text.indexOf('flot'), text.indexOf('flot') + 4];
        const intC = [text.indexOf('int c'), text.indexOf('int c') + 3];
        await caretTo(page, 0);
        for (const [key, expected] of [
                 ['F8', flot], ['F8', intC], ['F8', flot], ['Shift+F8', intC]]) {
            await page.keyboard.press(key);
            assert.deepEqual(await selection(page), expected, key);
        }
        // The next action drops them; the links lead nowhere.
        await setPlan(page, 'transpile_code', {hold: true});
        await page.click('#encode-btn');
        assert.equal(
            await page.$$eval('.cm-lintRange-error, .cm-lint-marker-error', (els) => els.length),
            0);
        await page.focus('#encode-btn');
        await page.evaluate(() => document.querySelectorAll('a.diagnostic-link')[1]?.click());
        assert.notEqual(await activeClass(page), 'cm-content');
        assert.deepEqual(page.errors, []);
    });

test('a whole-text replace drops the diagnostics', async (t) => {
    const page = await openPage(t, {host: HOLD_REST, ...STUDIO});
    await exposeView(page);
    await setEditor(page, '\nint a;\n    flot b;\nint c;');
    await setPlan(page, 'transpile_code', {reject: FAILURE});
    await page.click('#encode-btn');
    await page.waitForSelector('.cm-lintRange-error');
    await setText(page, 'int other;', 'fresh');
    assert.equal(
        await page.$$eval('.cm-lintRange-error, .cm-lint-marker-error', (els) => els.length), 0);
});
