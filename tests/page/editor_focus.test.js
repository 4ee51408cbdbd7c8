// At start the editor has the focus, with the caret at the start and nothing else changed
// (the shell's editor_focus.js over the page).
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { useBrowser, openPage, SHELL_SCRIPTS_DIR } = require('./harness');

useBrowser();

const editorState = (page) => page.$eval('#code-input', (el) => ({
    focused: document.activeElement === el,
    selection: [el.selectionStart, el.selectionEnd],
    scroll: [el.scrollTop, el.scrollLeft],
    length: el.value.length,
}));

test('the editor takes the focus at start, caret at the start, scrolled to the top', async (t) => {
    const page = await openPage(t, { shellScripts: ['line_numbers.js', 'editor_keys.js', 'editor_focus.js'] });
    assert.deepEqual(await editorState(page),
        { focused: true, selection: [0, 0], scroll: [0, 0], length: 189 });
    // Typing goes straight into the editor.
    await page.keyboard.type('// ');
    assert.ok((await page.inputValue('#code-input')).startsWith('// #include <stdio.h>'));
    assert.deepEqual(page.errors, []);
});

test('a focus that something else already took is left alone', async (t) => {
    const page = await openPage(t);
    await page.focus('#encode-btn');
    await page.evaluate(() => { document.getElementById('code-input').setSelectionRange(5, 5); });
    // The script uses the DOM only, so the page's own world runs it the same way.
    await page.addScriptTag({ path: path.join(SHELL_SCRIPTS_DIR, 'editor_focus.js') });
    assert.equal(await page.evaluate(() => document.activeElement.id), 'encode-btn');
    assert.deepEqual((await editorState(page)).selection, [5, 5]);
});
