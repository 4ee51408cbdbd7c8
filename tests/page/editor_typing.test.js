// The editor as it is used every day: a file's own indentation, completion only where code is
// written, and texts with very long lines.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {useBrowser, openPage, setPlan, STUDIO} = require('./harness');

useBrowser();

const value = (page) => page.$eval('#code-input', (el) => el.value);
const command = (page, name) => page.evaluate(
    (n) => document.dispatchEvent(new CustomEvent('jex-editor:command', {detail: n})), name);
const setText = (page, text, history = 'fresh') => page.evaluate(
    ([t, h]) => document.dispatchEvent(
        new CustomEvent('jex-editor:set-text', {detail: JSON.stringify({text: t, history: h})})),
    [text, history]);
const caretTo = (page, offset) => page.evaluate((at) => {
    const view = document.querySelector('.cm-content').cmTile.root.view;
    view.dispatch({selection: {anchor: at}});
    view.focus();
}, offset);
const tabSize = (page) => page.$eval('.cm-content', (el) => getComputedStyle(el).tabSize);

// What Tab inserts on a blank last line, and how wide a tab shows, after the text comes in.
async function indentationOf(page, text, history) {
    await setText(page, text + '\n', history);
    await caretTo(page, text.length + 1);
    await command(page, 'indent');
    const after = await value(page);
    return {unit: after.slice(text.length + 1), tabSize: await tabSize(page)};
}

const T = '\t';
const blanks = (n) => ' '.repeat(n);
const block = (unit) => `int f(int n)\n{\n${unit}while (n) {\n${unit}${unit}n--;\n${unit}}\n` +
    `${unit}return n;\n}`;

test('a text put into the editor brings its own indentation', async (t) => {
    const page = await openPage(t, STUDIO);
    // The start text: four blanks, tabs four wide.
    assert.equal(await tabSize(page), '4');
    const cases = [
        {name: 'tabs', text: block(T), unit: T, tabSize: '8'},
        {name: 'two blanks', text: block(blanks(2)), unit: blanks(2), tabSize: '8'},
        {name: 'four blanks', text: block(blanks(4)), unit: blanks(4), tabSize: '8'},
        {name: 'eight blanks', text: block(blanks(8)), unit: blanks(8), tabSize: '8'},
        {
            name: 'mixed, mostly tabs',
            text: block(T) + '\n' + block(T) + '\nint g(void)\n{\n    return 0;\n}',
            unit: T,
            tabSize: '8'
        },
        {
            name: 'mixed, mostly blanks',
            text: block(blanks(4)) + '\n' + block(blanks(4)) + '\nint g(void)\n{\n\treturn 0;\n}',
            unit: blanks(4),
            tabSize: '8'
        },
        {
            name: 'comment continuations do not count',
            text: '/*\n * one\n * two\n * three\n */\n' + block(blanks(2)),
            unit: blanks(2),
            tabSize: '8'
        },
        {name: 'nothing indented', text: 'int x;\nint y;', unit: blanks(4), tabSize: '8'},
        {
            name: 'a vim modeline',
            text: '/* vim: set ts=4 sw=4 noet: */\n' + block(blanks(4)),
            unit: T,
            tabSize: '4'
        },
        {
            name: 'a modeline at the end of a long text',
            text: (block(blanks(4)) + '\n').repeat(2000) + '/* vim: set noet ts=4: */',
            unit: T,
            tabSize: '4'
        },
        {
            name: 'an Emacs modeline',
            text:
                '/* -*- tab-width: 2; indent-tabs-mode: nil; c-basic-offset: 3 -*- */\n' + block(T),
            unit: blanks(3),
            tabSize: '2'
        },
    ];
    for (const {name, text, unit, tabSize: size} of cases) {
        for (const history of ['fresh', 'undoable']) {
            assert.deepEqual(
                await indentationOf(page, text, history), {unit, tabSize: size},
                `${name} (${history})`);
        }
    }
    // An empty text (Clear) keeps the last indentation.
    await indentationOf(page, block(T), 'fresh');
    assert.deepEqual(await indentationOf(page, '', 'fresh'), {unit: T, tabSize: '8'});
    assert.deepEqual(page.errors, []);
});

test('Enter, Tab, Shift+Tab and the comment toggle keep to a tab-indented file', async (t) => {
    const page = await openPage(t, STUDIO);
    const text = block(T);
    await setText(page, text);
    const end = text.indexOf('n--;') + 'n--;'.length;
    await caretTo(page, end);
    await page.keyboard.press('Enter');
    await page.keyboard.type('n++;');
    assert.equal(await value(page), text.replace('n--;', 'n--;\n\t\tn++;'));
    await page.keyboard.press('Home');
    await page.keyboard.press('Tab');
    assert.ok((await value(page)).includes('\n\t\t\tn++;'));
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    assert.ok((await value(page)).includes('\n\tn++;'));
    await page.keyboard.press('Control+/');
    assert.ok((await value(page)).includes('\n\t// n++;'));
    // A new block after `{` takes one tab more (the caret is still inside the loop).
    await page.keyboard.press('End');
    await page.keyboard.press('Enter');
    await page.keyboard.type('if (n) {');
    await page.keyboard.press('Enter');
    await page.keyboard.type('n = 0;');
    assert.ok((await value(page)).includes('\n\t\tif (n) {\n\t\t\tn = 0;'), await value(page));
    assert.ok(!/\n {2,}/.test(await value(page)), 'no line indented with blanks');
    assert.deepEqual(page.errors, []);
});

// The completion's state, from the editor's state: the list on screen, or a source still asked.
const completionState = (page) => page.evaluate(() => {
    const view = document.querySelector('.cm-content').cmTile.root.view;
    const field = view.state.values.find((v) => v && Array.isArray(v.active) && 'open' in v);
    const pending = field.active.some((source) => source.state === 1);
    const labels = field.open ? field.open.options.map((o) => o.completion.label) : null;
    return {pending, labels};
});
async function listAfterTyping(page, before, typed, keys = []) {
    await setText(page, before);
    await caretTo(page, before.length);
    await page.keyboard.type(typed);
    for (const key of keys)
        await page.keyboard.press(key);
    await page.waitForFunction(() => {
        const view = document.querySelector('.cm-content').cmTile.root.view;
        const field = view.state.values.find((v) => v && Array.isArray(v.active) && 'open' in v);
        return !field.active.some((source) => source.state === 1);
    });
    return (await completionState(page)).labels;
}

test('completion as you type only where code is written', async (t) => {
    const page = await openPage(t, STUDIO);
    const words = 'int counter, count;\n#include <stdio.h>\nint sta;\n';
    const none = [
        ['in a block comment', words + '/* the main ', 'ret'],
        ['in a line comment', words + '// the main ', 'ret'],
        ['in a string', words + 'x = ("', 'au'],
        ['in a character literal', words + 'c = \'', 'au'],
        ['in an #include file name', words + '#include <', 'st'],
        ['in a quoted #include file name', words + '#include "', 'st'],
        ['after one character', words + 'int main(void) { ', 'H'],
        ['after one character, lower case', words + 'int main(void) { ', 'r'],
    ];
    for (const [name, before, typed] of none)
        assert.equal(await listAfterTyping(page, before, typed), null, name);
    // In code: each word once, keywords and the text's words, never the word being typed.
    const code = await listAfterTyping(page, words + 'int main(void) { ', 'ret');
    assert.ok(code.includes('return'), code.join());
    assert.equal(code.filter((label) => label === 'return').length, 1);
    assert.ok(!code.includes('ret'));
    assert.equal(new Set(code).size, code.length, 'no duplicates');
    const own = await listAfterTyping(page, words, 'count');
    assert.ok(own.includes('counter') && !own.includes('count'), own.join());
    assert.ok(!(await listAfterTyping(page, words, 'sta')).includes('sta'));
    // A directive at the start of a line.
    assert.ok((await listAfterTyping(page, words, '#inc')).includes('#include'));
    // Ctrl+Space opens the list anywhere, after any number of characters.
    const asked = await listAfterTyping(page, words + 'int main(void) { ', 'r', ['Control+Space']);
    assert.ok(asked.includes('return'), String(asked));
    // Down in a comment goes to the next line.
    await listAfterTyping(page, words + '/* the main \n*/', '', []);
    await caretTo(page, (words + '/* the main ').length);
    await page.keyboard.type('ret');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.type('X');
    assert.ok((await value(page)).endsWith('/* the main ret\n*/X'), await value(page));
    assert.deepEqual(page.errors, []);
});

test('a line of one long name comes into the editor within the open\'s time limit', async (t) => {
    const page = await openPage(t, STUDIO);
    // An open that takes longer than this is refused; before, a name ten times as long took a
    // hundred times longer (100 kB: 9 s).
    const OPEN_LIMIT_MS = 10000;
    for (const size of [100000, 1000000]) {
        await setText(page, `int ${'a'.repeat(size)} = 1;\nsize_t n;`);
        // The line after it parsed and drawn in colour.
        await page.waitForFunction(
            () => [...document.querySelectorAll('.cm-line .tok-type')].some(
                (span) => span.textContent === 'size_t'),
            null, {timeout: OPEN_LIMIT_MS});
        // Typing at the end of the long line.
        await caretTo(page, size + 4);
        await page.keyboard.type('_b');
        assert.ok((await value(page)).endsWith('a_b = 1;\nsize_t n;'));
    }
    assert.deepEqual(page.errors, []);
});

test(
    'the find bar matches whole words or a regular expression, with the same counter',
    async (t) => {
        const page = await openPage(t, STUDIO);
        await setText(page, 'ab abc ab_x Ab\nab');
        await caretTo(page, 0);
        await page.keyboard.press('Control+f');
        const count = () => page.$eval('.find-count', (el) => el.textContent);
        const press = (label) => page.click(`button[aria-label="${label}"]`);
        await page.keyboard.type('ab');
        assert.equal(await count(), '1 of 5');
        await press('Match whole word');
        assert.equal(await count(), '1 of 3');
        await press('Match case');
        assert.equal(await count(), '1 of 2');
        await press('Match case');
        await press('Match whole word');
        await press('Regular expression');
        await page.fill('.find-field', 'a[bc]+c');
        assert.equal(await count(), '1 of 1');
        await page.fill('.find-field', '^ab$');
        assert.equal(await count(), '1 of 1');
        await page.keyboard.press('Enter');
        assert.equal(
            await page.evaluate(
                () => document.querySelector('.cm-content')
                          .cmTile.root.view.state.selection.main.from),
            15);
        // Not a valid expression: nothing found, nothing thrown.
        await page.fill('.find-field', 'a(');
        assert.equal(await count(), 'No results');
        assert.deepEqual(
            await page.$$eval(
                '.find-bar button[aria-pressed]',
                (buttons) => buttons.map((b) => [b.textContent, b.getAttribute('aria-pressed')])),
            [['Aa', 'false'], ['W', 'false'], ['.*', 'true']]);
        assert.deepEqual(page.errors, []);
    });

test('the editor\'s text zooms alone, its lines keeping their spacing', async (t) => {
    const page = await openPage(t, STUDIO);
    const look = () => page.$eval('.cm-line', (el) => {
        const style = getComputedStyle(el);
        return [style.fontSize, style.lineHeight];
    });
    const zoom = (detail) => page.evaluate(
        (d) => document.dispatchEvent(new CustomEvent('jex-editor:zoom', {detail: d})), detail);
    const logSize = () => page.$eval('#output-content', (el) => getComputedStyle(el).fontSize);
    const logBefore = await logSize();
    assert.deepEqual(await look(), ['13px', '20.8px']);
    await zoom('150');
    assert.deepEqual(await look(), ['19.5px', '31.2px']);
    assert.equal(await logSize(), logBefore, 'the page around the editor keeps its size');
    for (const bad of ['0', '10', '1000', 'big', '1.5'])
        await zoom(bad);
    assert.deepEqual(await look(), ['19.5px', '31.2px'], 'a bad size changes nothing');
    await zoom('100');
    assert.deepEqual(await look(), ['13px', '20.8px']);
});

test('with many errors the log shows the first one; short lines keep it at its end', async (t) => {
    const page = await openPage(
        t, {host: {get_cluster_status: {hold: true}, run_gpu_benchmark: {hold: true}}, ...STUDIO});
    const errors = Array.from(
        {length: 60}, (_, i) => `/tmp/x/jex_gui_input.c:${i + 1}:1: error: number ${i + 1}`);
    await setPlan(page, 'transpile_code', {reject: 'Compilation failed:\n' + errors.join('\n')});
    await page.click('#encode-btn');
    await page.waitForSelector('#output-content > .error');
    // The first error's line is in the log's view.
    const shown = () => page.evaluate(() => {
        const log = document.getElementById('output').getBoundingClientRect();
        // The location of the first error is a link in the line.
        const place = document.querySelector('#output-content > .error a').getBoundingClientRect();
        return place.top >= log.top && place.bottom <= log.bottom;
    });
    assert.equal(await shown(), true);
    // Lines that fit keep the log at its end.
    await page.click('#report-btn');
    assert.equal(
        await page.$eval('#output', (el) => el.scrollHeight - el.clientHeight - el.scrollTop <= 1),
        true);
    assert.deepEqual(page.errors, []);
});

test('the message F8 shows stays inside the window, past the editor\'s edge', async (t) => {
    const page = await openPage(
        t, {host: {get_cluster_status: {hold: true}, run_gpu_benchmark: {hold: true}}, ...STUDIO});
    // An error at the far end of a line that reaches the editor's right edge.
    const column = 70;
    await setText(page, `int a;\n${' '.repeat(column - 1)}flot b;\n`);
    const message = 'unknown type name \'flot\'; did you mean \'float\'? '.repeat(3);
    await setPlan(
        page, 'transpile_code',
        {reject: `Compilation failed:\n/tmp/x/jex_gui_input.c:2:${column}: error: ${message}`});
    await page.click('#encode-btn');
    await page.waitForSelector('.cm-lintRange-error');
    await caretTo(page, 0);
    await page.keyboard.press('F8');
    await page.waitForSelector('.cm-tooltip-lint');
    const place = await page.$eval('.cm-tooltip-lint', (tip) => {
        const box = tip.getBoundingClientRect();
        const editor = document.getElementById('code-editor').getBoundingClientRect();
        // What shows at the tooltip's right end: the tooltip itself, not what lies beside it.
        const end = document.elementFromPoint(box.right - 4, box.top + box.height / 2);
        return {
            inWindow: box.left >= 0 && box.right <= innerWidth && box.bottom <= innerHeight,
            pastEditor: box.right > editor.right,
            shown: tip.contains(end),
        };
    });
    assert.deepEqual(place, {inWindow: true, pastEditor: true, shown: true});
    assert.deepEqual(page.errors, []);
});
