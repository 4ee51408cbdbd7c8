// The editor's line numbers (the shell's line_numbers.js over the page).
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { useBrowser, openPage, setEditor, STUDIO_SCRIPTS } = require('./harness');

useBrowser();

const SHELL_SCRIPTS = STUDIO_SCRIPTS;

const numbers = (page) => page.$$eval('.line-numbers-lines', (blocks) =>
    blocks.flatMap((block) => block.textContent.split('\n')));
const currentNumber = (page) => page.$$eval('.line-numbers > .current', (all) => all.map((n) => n.textContent));
// The gutter redraws before the frame after a change; a selection change reaches it as a task
// of its own, which may come after the next frame has been asked for: wait for two.
const nextFrame = (page) => page.evaluate(() => new Promise((resolve) =>
    requestAnimationFrame(() => requestAnimationFrame(() => resolve()))));
const counted = (count) => Array.from({ length: count }, (_, i) => String(i + 1));

test('the gutter numbers every line and follows typing, paste, undo, Clear and Load', async (t) => {
    const page = await openPage(t, { shellScripts: SHELL_SCRIPTS });
    assert.deepEqual(await numbers(page), counted(11), 'the example program');
    assert.equal(await page.$eval('#code-input', (el) => el.value.split('\n').length), 11);

    const lineCount = () => page.$eval('#code-input', (el) => el.value.split('\n').length);
    await page.focus('#code-input');
    await page.keyboard.press('Control+End');
    const steps = [
        // [what, keys or text, line count after]
        ['Enter', ['Enter'], 12],
        ['Backspace over a line feed', ['Backspace'], 11],
        ['Backspace over a character', ['Backspace'], 11],
        ['Delete over a line feed', ['ArrowUp', 'End', 'Delete'], 10],
        ['Delete over a character', ['Home', 'Delete'], 10],
        ['typed lines', 'one\ntwo\nthree', 12],
        ['undo', ['Control+z'], null],
        ['a selection typed over', ['Control+a', 'x'], 1],
        ['undo again', ['Control+z'], null],
    ];
    for (const [what, keys, expected] of steps) {
        if (typeof keys === 'string') await page.keyboard.insertText(keys);
        else for (const key of keys) await page.keyboard.press(key);
        await nextFrame(page);
        const count = await lineCount();
        if (expected !== null) assert.equal(count, expected, what);
        assert.deepEqual(await numbers(page), counted(count), what);
    }

    await page.click('#clear-code');
    await nextFrame(page);
    assert.deepEqual(await numbers(page), counted(1), 'Clear');

    const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'jex-lines-')), 'three.c');
    fs.writeFileSync(file, 'int a;\nint b;\nint c;\n');
    t.after(() => fs.rmSync(path.dirname(file), { recursive: true, force: true }));
    const chooser = page.waitForEvent('filechooser');
    await page.click('#load-file');
    await (await chooser).setFiles(file);
    await page.waitForFunction(() => document.getElementById('code-input').value.startsWith('int a;'));
    await nextFrame(page);
    assert.deepEqual(await numbers(page), counted(4), 'Load');
    assert.deepEqual(page.errors, []);
});

test('each number stands beside its line in the editor font, also when scrolled both ways', async (t) => {
    const page = await openPage(t, { shellScripts: SHELL_SCRIPTS });
    const lines = Array.from({ length: 300 }, (_, i) => 'int v' + i + ' = ' + i + ';');
    lines[150] = 'int long_line = ' + '1 + '.repeat(400) + '1;';
    await setEditor(page, lines.join('\n'));
    await nextFrame(page);

    const style = (selector) => page.$eval(selector, (el) => {
        const s = getComputedStyle(el);
        return [s.fontFamily, s.fontSize, s.lineHeight];
    });
    assert.deepEqual(await style('.line-numbers-lines'), await style('#code-input'));
    // Only the numbers around the view are drawn, as one run.
    const drawn = (await numbers(page)).map(Number);
    assert.deepEqual(drawn, drawn.map((_, i) => drawn[0] + i));
    assert.ok(drawn.length > 40 && drawn.length < 300, String(drawn.length));

    // Where the middle of line `n` of the editor is now, against the middle of its number: with
    // the caret on the line, its number is the highlighted one.
    const positions = (n) => page.evaluate((line) => {
        const editor = document.getElementById('code-input');
        const box = editor.getBoundingClientRect();
        // The layout's own line pitch, which rounds the style's 20.8 px to its unit.
        const top = parseFloat(getComputedStyle(editor).paddingTop);
        const lineHeight = (editor.scrollHeight - 2 * top) / editor.value.split('\n').length;
        const number = document.querySelector('.line-numbers > .current').getBoundingClientRect();
        return {
            text: box.top + top + (line - 0.5) * lineHeight - editor.scrollTop,
            number: number.top + number.height / 2,
            numberText: document.querySelector('.line-numbers > .current').textContent,
            numberRight: number.right,
            editorLeft: box.left,
        };
    }, n);

    for (const [scrollTop, scrollLeft, line] of [[0, 0, 3], [2000, 0, 120], [2600, 900, 151], [99999, 0, 300]]) {
        await page.$eval('#code-input', (el, [top, left, n]) => {
            const offset = el.value.split('\n').slice(0, n - 1).join('\n').length + 1;
            el.focus();
            el.setSelectionRange(offset, offset);
            el.scrollTop = top;
            el.scrollLeft = left;
        }, [scrollTop, scrollLeft, line]);
        await nextFrame(page);
        const at = await positions(line);
        assert.equal(at.numberText, String(line));
        const shown = (await numbers(page)).map(Number);
        assert.ok(shown.includes(line) && shown.includes(Math.max(1, line - 20)), `drawn around ${line}`);
        assert.ok(Math.abs(at.text - at.number) < 1, `line ${line} at ${scrollTop},${scrollLeft}: ${JSON.stringify(at)}`);
        assert.ok(at.numberRight <= at.editorLeft, 'the numbers stay left of the text');
    }
    // The long line scrolls sideways instead of wrapping onto rows without a number.
    const { scrollWidth, clientWidth } =
        await page.$eval('#code-input', (el) => ({ scrollWidth: el.scrollWidth, clientWidth: el.clientWidth }));
    assert.ok(scrollWidth > clientWidth, 'sideways scrolling');
    assert.deepEqual(page.errors, []);
});

test('the number of the line that holds the caret is highlighted', async (t) => {
    const page = await openPage(t, { shellScripts: SHELL_SCRIPTS });
    await page.focus('#code-input');
    await page.keyboard.press('Control+Home');
    await nextFrame(page);
    assert.deepEqual(await currentNumber(page), ['1']);
    for (let i = 0; i < 4; i += 1) await page.keyboard.press('ArrowDown');
    await nextFrame(page);
    assert.deepEqual(await currentNumber(page), ['5']);
    await page.keyboard.type('abc');
    await nextFrame(page);
    assert.deepEqual(await currentNumber(page), ['5'], 'typing stays on the line');
    await page.keyboard.press('Enter');
    await nextFrame(page);
    assert.deepEqual(await currentNumber(page), ['6']);
    await page.keyboard.press('Backspace');
    await page.keyboard.press('ArrowUp');
    await nextFrame(page);
    assert.deepEqual(await currentNumber(page), ['4']);
    await page.keyboard.press('Control+End');
    await nextFrame(page);
    assert.deepEqual(await currentNumber(page), ['11']);
    // A click with the pointer on line 2.
    const box = await page.$eval('#code-input', (el) => {
        const r = el.getBoundingClientRect();
        return { x: r.left + 20, y: r.top + 16 + 1.5 * parseFloat(getComputedStyle(el).lineHeight) };
    });
    await page.mouse.click(box.x, box.y);
    await nextFrame(page);
    assert.deepEqual(await currentNumber(page), ['2']);
    assert.deepEqual(page.errors, []);
});
