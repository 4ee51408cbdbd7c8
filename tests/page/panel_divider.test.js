// The divider between the editor and the output (the page's own, in the plain page and the studio):
// equal panels at start, dragged by the mouse, reset by a double-click, inert when stacked.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {useBrowser, openPage, setEditor, STUDIO} = require('./harness');

useBrowser();

// Every script of the studio, in its order: the gutter and the painted layer take their room.
const {shellScripts: SHELL_SCRIPTS, editor: EDITOR} = STUDIO;

const widths = (page) => page.evaluate(() => {
    const width = (selector) => document.querySelector(selector).getBoundingClientRect().width;
    return {main: width('.main'), editor: width('.editor-panel'), output: width('.output-panel')};
});

async function drag(page, toX) {
    const handle = await page.$('.panel-divider');
    const box = await handle.boundingBox();
    const y = box.y + box.height / 2;
    await page.mouse.move(box.x + box.width / 2, y);
    await page.mouse.down();
    await page.mouse.move(toX, y, {steps: 4});
    await page.mouse.up();
}

test('the panels start equal and exactly as wide as without the divider', async (t) => {
    // The page without its divider: no handle, and the panels' growth as the layout gives it.
    const bare = await openPage(t);
    await bare.evaluate(() => document.querySelector('.panel-divider').remove());
    await bare.addStyleTag({content: '.main > .panel { flex-grow: 1 !important; }'});
    const plain = await widths(bare);
    const page = await openPage(t, {shellScripts: SHELL_SCRIPTS, editor: EDITOR});
    const divided = await widths(page);
    assert.deepEqual(divided, plain);
    assert.ok(Math.abs(divided.editor - divided.output) <= 1, JSON.stringify(divided));
    // The handle sits on the boundary.
    const handle = await (await page.$('.panel-divider')).boundingBox();
    assert.ok(Math.abs(handle.x + handle.width / 2 - divided.editor) <= 1, JSON.stringify(handle));
});

for (const [where, options] of [
         ['the studio', {shellScripts: SHELL_SCRIPTS, editor: EDITOR}], ['the plain page', {}]])
    test(
        `dragging moves the boundary, within limits; a double-click resets it, in ${where}`,
        async (t) => {
            const page = await openPage(t, options);
            const start = await widths(page);
            // [label, where the pointer is let go, the editor's width then (within 2 pixels)]. At
            // either end a panel keeps 240 pixels, or what its content needs if that is more: the
            // gutter beside the editor, the tiles above the log.
            const cases = [
                ['wider editor', 900, () => 900],
                ['narrower editor', 500, () => 500],
                [
                    'not below the editor minimum', 10,
                    (now) => Math.max(240, Math.min(now.editor, 260))
                ],
                [
                    'not below the output minimum', 1390,
                    (now) => start.main - Math.max(240, Math.min(now.output, 520))
                ],
            ];
            for (const [label, toX, editorWidth] of cases) {
                await drag(page, toX);
                const now = await widths(page);
                assert.ok(
                    Math.abs(now.editor - editorWidth(now)) <= 2,
                    `${label}: ${JSON.stringify(now)}`);
                assert.ok(Math.abs(now.editor + now.output - start.main) <= 1, label);
            }
            await page.dblclick('.panel-divider');
            assert.deepEqual(await widths(page), start);
            assert.deepEqual(page.errors, []);
        });

test('90-character lines fit beside a usable log once the editor is widened', async (t) => {
    const page = await openPage(t, {shellScripts: SHELL_SCRIPTS, editor: EDITOR});
    const line = 'x'.repeat(90);
    await setEditor(page, line);
    const fits = () => page.$eval('.cm-scroller', (el) => el.scrollWidth <= el.clientWidth);
    assert.equal(await fits(), false, 'at the equal split a 90-character line scrolls');
    await drag(page, 860);
    assert.equal(await fits(), true);
    assert.ok((await widths(page)).output >= 500);
});

test(
    'in the narrow stacked layout the divider is hidden and a share set before has no effect',
    async (t) => {
        const page = await openPage(t, {shellScripts: SHELL_SCRIPTS, editor: EDITOR});
        await drag(page, 900);
        await page.setViewportSize({width: 700, height: 800});
        const stacked = await page.evaluate(() => {
            const box = (selector) => document.querySelector(selector).getBoundingClientRect();
            return {
                editor: box('.editor-panel'),
                output: box('.output-panel'),
                main: box('.main'),
                handle: getComputedStyle(document.querySelector('.panel-divider')).display
            };
        });
        assert.equal(stacked.handle, 'none');
        assert.equal(stacked.editor.width, stacked.main.width);
        assert.equal(stacked.output.width, stacked.main.width);
        assert.ok(Math.abs(stacked.editor.height - stacked.main.height / 2) <= 1);
    });
