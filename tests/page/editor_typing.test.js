// The editor as it is used every day: a file's own indentation, completion only where code is
// written, and texts with very long lines.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {useBrowser, openPage, STUDIO} = require('./harness');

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
