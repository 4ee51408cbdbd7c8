// The editor as the studio builds it: every shell script over the page, in the studio's order.
// C in colour, find and replace, go to line, matching brackets, and the gutter after the
// editor's own keys.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openPage, setEditor, STUDIO_SCRIPTS } = require('./harness');

useBrowser();

const nextFrame = (page) => page.evaluate(() => new Promise((resolve) =>
    requestAnimationFrame(() => requestAnimationFrame(() => resolve()))));

// The painted layer as one text with the classes of each character.
const painted = (page) => page.$eval('.code-paint-lines', (layer) => {
    let text = '';
    const classes = [];
    for (const node of layer.childNodes) {
        text += node.textContent;
        for (let i = 0; i < node.textContent.length; i += 1) classes.push(node.className || '');
    }
    return { text, classes };
});

// The classes of `fragment` (its first occurrence at or after `from` in the painted text), when
// all its characters have the same; otherwise a list of them.
async function classOf(page, fragment, from = '') {
    const { text, classes } = await painted(page);
    const at = text.indexOf(fragment, from ? text.indexOf(from) : 0);
    assert.ok(at >= 0, `"${fragment}" is painted`);
    const found = new Set(classes.slice(at, at + fragment.length));
    return found.size === 1 ? [...found][0] : [...found];
}

// Sets a long text at once, as a script does, with the input event that follows every write.
const setLongText = (page, text) => page.$eval('#code-input', (el, value) => {
    el.value = value;
    el.dispatchEvent(new Event('input', { bubbles: true }));
}, text);

const editorState = (page) => page.$eval('#code-input', (el) => ({
    value: el.value,
    start: el.selectionStart,
    end: el.selectionEnd,
    focused: document.activeElement === el,
}));

test('C is painted in token classes, also where a comment opened above the view', async (t) => {
    const page = await openPage(t, { shellScripts: STUDIO_SCRIPTS });
    const cases = [
        // [source, fragment, class]
        ['int x = 42; // note', 'int', 'tok-type'],
        ['int x = 42; // note', '42', 'tok-number'],
        ['int x = 42; // note', '// note', 'tok-comment'],
        ['while (n) return n;', 'while', 'tok-keyword'],
        ['while (n) return n;', 'return', 'tok-keyword'],
        ['printf("say \\"hi\\"\\n");', '"say \\"hi\\"\\n"', 'tok-string'],
        ['printf("say \\"hi\\"\\n");', 'printf', 'tok-function'],
        ['char c = \'\\\'\';', '\'\\\'\'', 'tok-string'],
        ['#include <x.h>', '#include', 'tok-preprocessor'],
        ['#include <x.h>', '<x.h>', 'tok-string'],
        ['/* a\n   b */ x = 0x1F;', '/* a\n   b */', 'tok-comment'],
        ['/* a\n   b */ x = 0x1F;', '0x1F', 'tok-number'],
        ['struct point p; size_t n;', 'point', 'tok-type'],
        ['struct point p; size_t n;', 'size_t', 'tok-type'],
        ['if (p == NULL) x = "/* no comment */";', '"/* no comment */"', 'tok-string'],
        ['if (p == NULL) x = "/* no comment */";', 'NULL', 'tok-number'],
    ];
    for (const [source, fragment, expected] of cases) {
        await setEditor(page, source);
        await nextFrame(page);
        assert.equal((await painted(page)).text, source, 'the painted text is the editor text');
        assert.equal(await classOf(page, fragment), expected, `${fragment} in ${source}`);
    }

    // A block comment opened on line 1 of 400 and closed on the last line, seen from the end.
    const lines = ['/* opened above'];
    for (let i = 2; i < 400; i += 1) lines.push('comment line ' + i + ' int "quote');
    lines.push('closed */ int after = 1;');
    await setEditor(page, lines.join('\n'));
    await page.$eval('#code-input', (el) => { el.scrollTop = el.scrollHeight; });
    await nextFrame(page);
    const { text } = await painted(page);
    assert.ok(!text.includes('opened above'), 'only the lines around the view are painted');
    assert.ok(text.endsWith('closed */ int after = 1;'));
    assert.equal(await classOf(page, 'comment line 390 int "quote'), 'tok-comment');
    assert.equal(await classOf(page, 'closed */'), 'tok-comment');
    assert.equal(await classOf(page, 'int', 'closed */'), 'tok-type');
    assert.deepEqual(page.errors, []);
});

test('the text area draws its text transparent over the layer and keeps its placeholder', async (t) => {
    const page = await openPage(t, { shellScripts: STUDIO_SCRIPTS });
    await page.click('#clear-code');
    const colours = await page.$eval('#code-input', (el) => {
        const probe = document.createElement('span');
        probe.style.color = 'var(--text-dim)';
        document.body.appendChild(probe);
        const dim = getComputedStyle(probe).color;
        probe.remove();
        return {
            text: getComputedStyle(el).color,
            caret: getComputedStyle(el).caretColor,
            placeholder: getComputedStyle(el, '::placeholder').color,
            dim,
        };
    });
    assert.equal(colours.text, 'rgba(0, 0, 0, 0)');
    assert.notEqual(colours.caret, 'rgba(0, 0, 0, 0)');
    assert.equal(colours.placeholder, colours.dim);
    assert.equal((await painted(page)).text, '');
    assert.deepEqual(page.errors, []);
});

test('the painted layer holds a bounded number of lines however long the text', async (t) => {
    const page = await openPage(t, { shellScripts: STUDIO_SCRIPTS });
    for (const count of [200, 3000]) {
        await setLongText(page, Array.from({ length: count }, (_, i) => `int v${i} = ${i};`).join('\n'));
        await page.$eval('#code-input', (el) => { el.scrollTop = el.scrollHeight / 2; });
        await nextFrame(page);
        const paintedLines = (await painted(page)).text.split('\n');
        assert.ok(paintedLines.length < 200, `${count} lines: ${paintedLines.length} painted`);
        // Each painted line sits where the text area draws it.
        const first = Number(/^int v(\d+)/.exec(paintedLines[0])[1]) + 1;
        const offset = await page.evaluate((line) => {
            const layer = document.querySelector('.code-paint-lines').getBoundingClientRect();
            const editor = document.getElementById('code-input');
            const top = parseFloat(getComputedStyle(editor).paddingTop);
            const pitch = (editor.scrollHeight - 2 * top) / editor.value.split('\n').length;
            const expected = editor.getBoundingClientRect().top + top + (line - 1) * pitch - editor.scrollTop;
            return layer.top - expected;
        }, first);
        assert.ok(Math.abs(offset) < 1, `painted block off by ${offset}px`);
    }
    assert.deepEqual(page.errors, []);
});

test('find counts, steps both ways with wrapping, matches case on request and closes to the editor', async (t) => {
    const page = await openPage(t, { shellScripts: STUDIO_SCRIPTS });
    await setEditor(page, 'int Alpha;\nint alpha;\nint ALPHA;\nint beta;');
    await page.focus('#code-input');
    await page.keyboard.press('Control+Home');
    await page.keyboard.press('Control+f');
    assert.equal(await page.evaluate(() => document.activeElement.className), 'find-field');
    const count = () => page.$eval('.find-count', (el) => el.textContent);
    const selected = async () => {
        const { value, start, end } = await editorState(page);
        return [value.slice(0, start).split('\n').length, value.slice(start, end)];
    };
    await page.keyboard.type('alpha');
    assert.equal(await count(), '1 of 3');
    assert.deepEqual(await selected(), [1, 'Alpha']);
    await nextFrame(page);
    assert.equal(await classOf(page, 'Alpha'), 'find-match find-current');
    assert.equal(await classOf(page, 'ALPHA'), 'find-match');
    const steps = [
        // [key, count, line of the selected match]
        ['Enter', '2 of 3', 2],
        ['Enter', '3 of 3', 3],
        ['Enter', '1 of 3', 1],
        ['Shift+Enter', '3 of 3', 3],
        ['F3', '1 of 3', 1],
        ['Shift+F3', '3 of 3', 3],
    ];
    for (const [key, expected, line] of steps) {
        await page.keyboard.press(key);
        assert.equal(await count(), expected, key);
        assert.equal((await selected())[0], line, key);
    }
    await page.click('.find-bar button[aria-label="Match case"]');
    assert.equal(await count(), '1 of 1');
    await page.fill('.find-field', 'gamma');
    assert.equal(await count(), 'No results');
    await page.fill('.find-field', 'beta');
    assert.equal(await count(), '1 of 1');
    await page.keyboard.press('Escape');
    assert.equal(await page.$eval('.find-bar', (el) => el.hidden), true);
    const state = await editorState(page);
    assert.ok(state.focused, 'the editor has the focus');
    assert.equal(state.value.slice(state.start, state.end), 'beta');
    await nextFrame(page);
    assert.equal(await classOf(page, 'beta'), '', 'no marks once closed');
    // Closed, F3 and Shift+F3 find the last query again from the caret, wrapping.
    await page.fill('#code-input', 'beta;\nbeta;\nbeta;');
    await page.keyboard.press('Control+Home');
    for (const [key, line] of [['F3', 1], ['F3', 2], ['F3', 3], ['F3', 1], ['Shift+F3', 3]]) {
        await page.keyboard.press(key);
        assert.equal((await selected())[0], line, `closed bar, ${key}`);
        assert.equal((await selected())[1], 'beta');
    }
    assert.equal(await page.$eval('.find-bar', (el) => el.hidden), true);
    assert.deepEqual(page.errors, []);
});

test('replace one, then replace all as one step that a single undo takes back', async (t) => {
    const page = await openPage(t, { shellScripts: STUDIO_SCRIPTS });
    const source = 'x = a + a;\ny = a * 2;\nz = b;\nw = a;';
    await setEditor(page, source);
    await page.focus('#code-input');
    await page.keyboard.press('Control+Home');
    await page.keyboard.press('Control+h');
    await page.fill('.find-field', 'a');
    await page.fill('.replace-field', 'k');
    assert.equal(await page.$eval('.find-count', (el) => el.textContent), '1 of 4');
    await page.click('.replace-row button:text-is("Replace")');
    assert.equal((await editorState(page)).value, 'x = k + a;\ny = a * 2;\nz = b;\nw = a;');
    assert.equal(await page.$eval('.find-count', (el) => el.textContent), '1 of 3');
    await page.click('.replace-row button:text-is("Replace All")');
    assert.equal((await editorState(page)).value, 'x = k + k;\ny = k * 2;\nz = b;\nw = k;');
    assert.equal(await page.$eval('.find-count', (el) => el.textContent), 'No results');
    await page.focus('#code-input');
    await page.keyboard.press('Control+z');
    assert.equal((await editorState(page)).value, 'x = k + a;\ny = a * 2;\nz = b;\nw = a;');
    await page.keyboard.press('Control+z');
    assert.equal((await editorState(page)).value, source);
    // The gutter and the painted layer follow.
    await nextFrame(page);
    assert.equal((await painted(page)).text, source);
    assert.deepEqual(page.errors, []);
});

test('go to line puts the caret at the start of the line, in view', async (t) => {
    const page = await openPage(t, { shellScripts: STUDIO_SCRIPTS });
    await setEditor(page, Array.from({ length: 500 }, (_, i) => `    line_${i + 1}();`).join('\n'));
    await page.focus('#code-input');
    await page.keyboard.press('Control+g');
    await page.keyboard.type('9999');
    await page.keyboard.press('Enter');
    assert.equal(await page.$eval('.line-field', (el) => el.getAttribute('aria-invalid')), 'true');
    await page.fill('.line-field', '321');
    await page.keyboard.press('Enter');
    const state = await editorState(page);
    assert.ok(state.focused);
    assert.equal(state.start, state.end);
    assert.ok(state.value.slice(state.start).startsWith('    line_321();'));
    await nextFrame(page);
    assert.ok((await painted(page)).text.includes('line_321'));
    assert.equal(await page.$eval('.line-numbers > .current', (el) => el.textContent), '321');
    // Line 1 is a place of its own, not taken for the engine's reset of the caret.
    await page.keyboard.press('Control+g');
    await page.keyboard.type('1');
    await page.keyboard.press('Enter');
    await nextFrame(page);
    assert.deepEqual(await page.$eval('#code-input', (el) => [el.selectionStart, el.scrollTop]), [0, 0]);
    assert.deepEqual(page.errors, []);
});

test('brackets beside the caret are marked with their partner, unmatched ones as errors', async (t) => {
    const page = await openPage(t, { shellScripts: STUDIO_SCRIPTS });
    // The marked brackets as [offset, class], from the painted text (the whole source here).
    const marked = async () => {
        const { classes } = await painted(page);
        return classes.flatMap((className, at) => {
            const mark = className.split(' ').find((c) => c.startsWith('bracket-'));
            return mark ? [[at, mark]] : [];
        });
    };
    const MATCH = 'bracket-match';
    const UNMATCHED = 'bracket-unmatched';
    const cases = [
        // [source with | at the caret, the marks expected]
        ['f(a[(b)]|)', [[3, MATCH], [7, MATCH]]],
        ['f(|a[(b)])', [[1, MATCH], [8, MATCH]]],
        ['{ x = "}"; y = \'{\'; /* } */ }|', [[0, MATCH], [28, MATCH]]],
        ['s = "(|";', []],
        ['x = a)|;', [[5, UNMATCHED]]],
        ['{ (]| }', [[3, UNMATCHED]]],
        ['|{\n  int a[2] = {1, 2};\n}', [[0, MATCH], [23, MATCH]]],
    ];
    for (const [marked_source, expected] of cases) {
        const caret = marked_source.indexOf('|');
        const source = marked_source.replace('|', '');
        await setEditor(page, source);
        await page.$eval('#code-input', (el, at) => {
            el.focus();
            el.setSelectionRange(at, at);
        }, caret);
        await nextFrame(page);
        await nextFrame(page);
        assert.deepEqual(await marked(), expected, marked_source);
    }
    assert.deepEqual(page.errors, []);
});

test('the gutter keeps counting right after Tab and Shift+Tab on a selection', async (t) => {
    const page = await openPage(t, { shellScripts: STUDIO_SCRIPTS });
    const numbers = () => page.$$eval('.line-numbers-lines', (blocks) =>
        blocks.flatMap((block) => block.textContent.split('\n')).length);
    const lineCount = () => page.$eval('#code-input', (el) => el.value.split('\n').length);
    await page.$eval('#code-input', (el) => {
        el.focus();
        const start = el.value.indexOf('int fibonacci');
        el.setSelectionRange(start, el.value.indexOf('}', start) + 1);
    });
    for (const key of ['Tab', 'Shift+Tab', 'Tab', 'Tab', 'Shift+Tab']) {
        await page.keyboard.press(key);
        await nextFrame(page);
        assert.equal(await lineCount(), 11, key);
        assert.equal(await numbers(), 11, `the gutter after ${key}`);
    }
    assert.deepEqual(page.errors, []);
});

test('after Escape, a click in the editor makes Tab indent again', async (t) => {
    const page = await openPage(t, { shellScripts: STUDIO_SCRIPTS });
    await page.focus('#code-input');
    await page.keyboard.press('Control+Home');
    await page.keyboard.press('Escape');
    await page.click('#code-input', { position: { x: 30, y: 30 } });
    const before = (await editorState(page)).value;
    await page.keyboard.press('Tab');
    const after = await editorState(page);
    assert.ok(after.focused, 'the focus stayed');
    assert.equal(after.value.length, before.length + 4);
    assert.deepEqual(page.errors, []);
});
