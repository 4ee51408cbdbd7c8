// The page's editor, `window.jexEditor`: the one way the page's code reads and replaces the text,
// over the plain text area of the page opened alone and over the studio's code editor alike.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {useBrowser, openPage, logTexts, STUDIO} = require('./harness');

useBrowser();

const HOLD_HOST = {
    get_cluster_status: {hold: true},
    run_gpu_benchmark: {hold: true},
    transpile_code: {hold: true}
};

// The changes `onChange` reports and, apart, the events on the text area, from now on.
const follow = (page) => page.evaluate(() => {
    window.__seen = {changes: 0, events: []};
    window.jexEditor.onChange(() => window.__seen.changes++);
    const area = document.getElementById('code-input');
    for (const name of ['input', 'text-replaced'])
        area.addEventListener(name, () => window.__seen.events.push(name));
});
const seen = (page) => page.evaluate(() => {
    const now = window.__seen;
    window.__seen = {changes: 0, events: []};
    return now;
});
const editorText = (page) => page.evaluate(() => window.jexEditor.text());
const setText = (page, text, options) =>
    page.evaluate(([t, o]) => window.jexEditor.setText(t, o), [text, options]);

for (const [where, options, typeInto] of [
         ['the plain page', {}, '#code-input'],
         ['the studio', STUDIO, '#code-editor .cm-content'],
]) {
    test(
        `in ${where} the editor is read, replaced and followed through the page's editor`,
        async (t) => {
            const page = await openPage(t, options);
            assert.match(await editorText(page), /^#include <stdio.h>\n\nint fibonacci/);
            await follow(page);

            await setText(page, 'int a;\r\nint b;\r', {undoable: true});
            assert.equal(await editorText(page), 'int a;\nint b;\n');
            assert.deepEqual(await seen(page), {changes: 1, events: ['input', 'text-replaced']});

            await page.click(typeInto);
            await page.keyboard.press('End');
            await page.keyboard.type('xy');
            assert.equal((await editorText(page)).replace(/\n/g, ''), 'int a;int b;xy');
            assert.deepEqual(await seen(page), {changes: 2, events: ['input', 'input']});
            assert.deepEqual(page.errors, []);
        });
}

test(
    'in the studio an undoable replace is one undo step and a fresh one starts anew', async (t) => {
        const page = await openPage(t, STUDIO);
        await setText(page, 'int first;', {});
        await setText(page, 'int second;', {undoable: true});
        await page.click('#code-editor .cm-content');
        await page.keyboard.press('Control+z');
        assert.equal(await editorText(page), 'int first;');
        await page.keyboard.press('Control+z');
        assert.equal(await editorText(page), 'int first;', 'the fresh text begins the history');
        assert.deepEqual(page.errors, []);
    });

// The page's code never goes through the text area's `value`: with it made unusable, every
// action still reads and replaces the editor's text.
test('the page\'s actions work with the text area\'s value unusable', async (t) => {
    const page = await openPage(t, {host: HOLD_HOST, ...STUDIO});
    await page.evaluate(() => {
        const refuse = () => {
            throw new Error('the text area\'s value was used');
        };
        Object.defineProperty(
            document.getElementById('code-input'), 'value', {get: refuse, set: refuse});
    });
    await setText(page, 'int main(void) { for (;;) {} }', {});
    await page.click('#report-btn');
    assert.ok((await logTexts(page)).includes('  Loops:    1 (vectorizable)'));
    await page.click('#encode-btn');
    const calls = await page.evaluate(() => window.__bridge.calls);
    assert.deepEqual(
        calls.filter((call) => call.command === 'transpile_code').map((c) => c.args),
        [{input: 'int main(void) { for (;;) {} }'}]);
    await page.click('#clear-code');
    assert.equal(await editorText(page), '');
    assert.deepEqual(page.errors, []);
});
