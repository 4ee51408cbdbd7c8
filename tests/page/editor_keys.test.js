// The editor as a code editor: the shell's editor keys (indentation, the way out with Escape),
// and Clear and Load as steps that Undo takes back.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openPage, STUDIO_SCRIPTS } = require('./harness');

useBrowser();

const EDITOR_KEYS = STUDIO_SCRIPTS;

// Editor states are written as text with the selection marked: "|" for a caret, "«" and "»"
// around a selection.
function parse(marked) {
    const caret = marked.indexOf('|');
    if (caret >= 0) return { text: marked.replace('|', ''), start: caret, end: caret };
    const start = marked.indexOf('«');
    const end = marked.indexOf('»') - 1;
    return { text: marked.replace('«', '').replace('»', ''), start, end };
}

function mark({ text, start, end }) {
    if (start === end) return text.slice(0, start) + '|' + text.slice(start);
    return text.slice(0, start) + '«' + text.slice(start, end) + '»' + text.slice(end);
}

// Puts the state into the editor without leaving a step to undo, gives the editor the focus and
// counts the `input` events from then on.
async function setState(page, marked) {
    await page.evaluate(({ text, start, end }) => {
        const editor = document.getElementById('code-input');
        editor.value = text;
        editor.focus();
        editor.setSelectionRange(start, end);
        if (window.inputEvents === undefined) {
            editor.addEventListener('input', () => { window.inputEvents += 1; });
        }
        window.inputEvents = 0;
    }, parse(marked));
}

async function state(page) {
    return mark(await page.$eval('#code-input',
        (el) => ({ text: el.value, start: el.selectionStart, end: el.selectionEnd })));
}

const editorText = (page) => page.inputValue('#code-input');
const focusedId = (page) => page.evaluate(() => document.activeElement.id);

test('each editing key changes the text and the selection as one step that Undo reverts', async (t) => {
    const cases = [
        // [key, before, after]
        ['Tab', 'ab|c', 'ab    |c'],
        ['Tab', '|', '    |'],
        ['Tab', '«a\nb»', '«    a\n    b»'],
        ['Tab', 'a«b\nc»\nd', '    a«b\n    c»\nd'],
        ['Tab', '«a\nb\n»c', '«    a\n    b\n»c'],
        ['Tab', '«a\n\nb»', '«    a\n\n    b»'],
        ['Tab', 'x = «1»;', '    x = «1»;'],
        ['Shift+Tab', '      a|b', '  a|b'],
        ['Shift+Tab', '  |  ab', '|ab'],
        ['Shift+Tab', 'x\n    y|', 'x\ny|'],
        ['Shift+Tab', '«        a\n  b\nc»', '«    a\nb\nc»'],
        ['Shift+Tab', '  «a\n    b»', '«a\nb»'],
        ['Shift+Tab', 'ab|', 'ab|'],
        ['Shift+Tab', '\ta|', '\ta|'],
        ['Enter', '    a;|', '    a;\n    |'],
        ['Enter', 'int main() {|', 'int main() {\n    |'],
        ['Enter', '    if (x) {  |}', '    if (x) {  \n        |}'],
        ['Enter', '\tx|', '\tx\n\t|'],
        ['Enter', '  |  a', '  \n  |  a'],
        ['Enter', '    a«bc»d', '    a\n    |d'],
        ['Enter', '|', '\n|'],
        ['}', 'int f() {\n    |', 'int f() {\n}|'],
        ['}', '        |', '    }|'],
        ['}', '  |', '}|'],
        ['}', '    x|', '    x}|'],
        ['}', '|', '}|'],
        ['}', '    «a»', '    }|'],
    ];
    // Many lines go in through another editing command than a few.
    const lines = Array.from({ length: 30 }, (_, i) => 'int v' + i + ' = a < b && c;');
    const indented = (blanks) => lines.map((line) => ' '.repeat(blanks) + line).join('\n');
    cases.push(
        ['Tab', '«' + indented(0) + '\n»}', '«' + indented(4) + '\n»}'],
        ['Shift+Tab', '«' + indented(6) + '»', '«' + indented(2) + '»'],
    );
    for (const [key, before, after] of cases) {
        const label = key + ' on ' + JSON.stringify(before);
        // A fresh page each time: setting the value leaves earlier steps on the undo stack.
        const page = await openPage(t, { shellScripts: EDITOR_KEYS });
        await setState(page, before);
        await page.keyboard.press(key);
        assert.equal(await state(page), after, label);
        assert.equal(await focusedId(page), 'code-input', label + ' kept the focus');
        const changed = parse(before).text !== parse(after).text;
        // The engine fires one event per line it inserts.
        const inputEvents = await page.evaluate(() => window.inputEvents);
        assert.equal(inputEvents > 0, changed, label + ' fired ' + inputEvents + ' input events');

        await page.keyboard.press('Control+z');
        assert.equal(await editorText(page), parse(before).text, label + ' undone');
        if (changed) {
            await page.keyboard.press('Control+Shift+z');
            assert.equal(await editorText(page), parse(after).text, label + ' redone');
        }
        assert.deepEqual(page.errors, [], label);
    }
});

test('Escape then Tab moves the focus on, either way, and only right after Escape', async (t) => {
    const page = await openPage(t, { shellScripts: EDITOR_KEYS });
    const cases = [
        // [keys after the caret is placed, where the focus is, text afterwards]
        [['Escape', 'Tab'], 'encode-btn', 'ab'],
        [['Escape', 'Shift+Tab'], 'clear-code', 'ab'],
        [['Escape', 'x', 'Tab'], 'code-input', 'abx    '],
        [['Escape', 'Tab', 'Shift+Tab', 'Tab'], 'code-input', 'ab    '],
    ];
    for (const [keys, focused, text] of cases) {
        await setState(page, 'ab|');
        for (const key of keys) await page.keyboard.press(key);
        assert.equal(await focusedId(page), focused, keys.join(' '));
        assert.equal(await editorText(page), text, keys.join(' '));
    }
});

test('the page keeps Ctrl+Enter: Encode starts and the editor gets no line', async (t) => {
    const page = await openPage(t, { clock: true, shellScripts: EDITOR_KEYS });
    await setState(page, 'int main() {|');
    await page.keyboard.press('Control+Enter');
    assert.equal(await state(page), 'int main() {|');
    assert.equal(await page.$eval('#status-text', (el) => el.textContent), 'Transpiling (dev mode)...');
});

test('Clear is one step: Undo brings the text back and Redo empties the editor again', async (t) => {
    const page = await openPage(t);
    const example = await editorText(page);
    await page.click('#clear-code');
    assert.equal(await editorText(page), '');
    assert.equal(await focusedId(page), 'code-input');

    await page.keyboard.press('Control+z');
    assert.equal(await editorText(page), example);
    await page.keyboard.press('Control+y');
    assert.equal(await editorText(page), '');
    await page.keyboard.press('Control+z');
    assert.equal(await editorText(page), example);
    assert.deepEqual(page.errors, []);
});

test('Load is one step: Undo returns to the text before and Redo loads it again', async (t) => {
    const page = await openPage(t, { host: {} });
    // Not a text ending in a line feed: Chromium's Redo over such a text loses what it should
    // bring back. The studio's engine has no such fault (see the window's editor tests).
    await page.fill('#code-input', 'int before;');
    // Long enough to go in through escaped markup.
    const loaded = 'int loaded;\r\n' + 'int a = 1 < 2 && 3 > 2;\r\n'.repeat(40);
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#load-file')]);
    await chooser.setFiles({ name: 'b.c', mimeType: 'text/x-csrc', buffer: Buffer.from(loaded) });
    await page.waitForFunction(() => document.getElementById('code-input').value.includes('loaded'));
    // The editor keeps line feeds only, however the text is set.
    assert.equal(await editorText(page), loaded.replaceAll('\r\n', '\n'));

    await page.keyboard.press('Control+z');
    assert.equal(await editorText(page), 'int before;');
    await page.keyboard.press('Control+Shift+z');
    assert.equal(await editorText(page), loaded.replaceAll('\r\n', '\n'));
    assert.deepEqual(page.errors, []);
});
