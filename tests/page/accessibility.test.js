// What assistive technology and keyboard users meet: landmarks and roles checked by axe-core,
// with the shell's page scripts over the page, and a visible focus ring for keyboard focus only.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {useBrowser, openPage, setPlan, STUDIO} = require('./harness');

useBrowser();

// Every script of the studio, in its order.
const {shellScripts: SHELL_SCRIPTS, editor: EDITOR} = STUDIO;
const HOLD_REST = {
    get_cluster_status: {hold: true},
    run_gpu_benchmark: {hold: true}
};
const BLOCKING_IMPACTS = new Set(['moderate', 'serious', 'critical']);

async function axeFindings(page) {
    await page.addScriptTag({path: require.resolve('axe-core')});
    const {violations} = await page.evaluate(() => window.axe.run(document));
    return violations.filter((violation) => BLOCKING_IMPACTS.has(violation.impact))
        .map(
            (violation) => `${violation.impact} ${violation.id}: ` +
                violation.nodes.map((node) => node.target.join(' ')).join(', '));
}

test(
    'axe-core finds nothing moderate or worse, at start and with a failure in the log',
    async (t) => {
        const states = [
            ['at start, development mode', {}, null],
            [
                'at start, in the studio',
                {host: HOLD_REST, shellScripts: SHELL_SCRIPTS, editor: EDITOR}, null
            ],
            [
                'a failure with locations',
                {host: HOLD_REST, shellScripts: SHELL_SCRIPTS, editor: EDITOR},
                'Compilation failed: /tmp/jex_gui_input.c:3:5: error: expected \';\''
            ],
            [
                'the narrow layout', {
                    host: HOLD_REST,
                    shellScripts: SHELL_SCRIPTS,
                    editor: EDITOR,
                    viewport: {width: 700, height: 800}
                },
                null
            ],
        ];
        for (const [label, options, failure] of states) {
            const page = await openPage(t, options);
            if (failure) {
                await setPlan(page, 'transpile_code', {reject: failure});
                await page.click('#encode-btn');
                await page.waitForSelector('#output-content a.diagnostic-link');
                // The button at rest, not under the pointer that clicked it.
                await page.mouse.move(0, 0);
            }
            assert.deepEqual(await axeFindings(page), [], label);
            assert.deepEqual(page.errors, [], label);
        }
    });

test('the regions carry their landmark roles', async (t) => {
    const page = await openPage(t);
    const roles = await page.evaluate(
        () => ({
            main: document.querySelectorAll('[role="main"], main').length,
            editorInMain: !!document.querySelector('[role="main"] #code-input'),
            outputInMain: !!document.querySelector('[role="main"] #output'),
            header: document.querySelector('#app > header') !== null,
            footer: document.querySelector('#app > footer') !== null,
            status: document.querySelector('footer [role="status"] #status-text') !== null,
        }));
    assert.deepEqual(roles, {
        main: 1,
        editorInMain: true,
        outputInMain: true,
        header: true,
        footer: true,
        status: true
    });
});

// The outline of the focused element, as the page draws it.
const focusOutline = (page) => page.evaluate(async () => {
    // Buttons change with a transition; the ring as it ends.
    await Promise.all(
        document.activeElement.getAnimations().map((animation) => animation.finished));
    const style = getComputedStyle(document.activeElement);
    return {
        id: document.activeElement.id || document.activeElement.className,
        style: style.outlineStyle,
        width: style.outlineWidth,
        color: style.outlineColor
    };
});
const RING = {
    style: 'solid',
    width: '2px',
    color: 'rgb(88, 166, 255)'
};

test('keyboard focus shows a ring in the accent colour; a click does not', async (t) => {
    const page = await openPage(t, {host: HOLD_REST, shellScripts: SHELL_SCRIPTS, editor: EDITOR});
    // Escape, then Tab, leaves the editor for the Encode button; Tab goes on from there.
    await page.focus('#code-input');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Tab');
    for (const id of ['encode-btn', 'run-btn', 'bench-btn', 'report-btn', 'watch-toggle']) {
        assert.deepEqual(await focusOutline(page), {id, ...RING}, id);
        await page.keyboard.press('Tab');
    }

    await page.click('#run-btn');
    const clicked = await focusOutline(page);
    assert.deepEqual([clicked.id, clicked.style], ['run-btn', 'none']);
});

test('a diagnostic link reached by the keyboard shows the ring too', async (t) => {
    const page = await openPage(t, {host: HOLD_REST, shellScripts: SHELL_SCRIPTS, editor: EDITOR});
    await setPlan(
        page, 'transpile_code', {reject: 'Compilation failed: jex_gui_input.c:2:1: error: x'});
    await page.click('#encode-btn');
    await page.waitForSelector('#output-content a.diagnostic-link');
    await page.focus('#watch-toggle');
    await page.keyboard.press('Tab');
    // Chromium stops at the scrolling log first; the link follows.
    if (await page.evaluate(() => document.activeElement.id === 'output')) {
        assert.deepEqual(await focusOutline(page), {id: 'output', ...RING});
        await page.keyboard.press('Tab');
    }
    assert.deepEqual(await focusOutline(page), {id: 'diagnostic-link', ...RING});
});

test(
    'the editor shows keyboard focus with a ring inside its edge; at start and on a click none',
    async (t) => {
        const page = await openPage(t, {shellScripts: SHELL_SCRIPTS, editor: EDITOR});
        // The ring: drawn along the editor's whole edge, the gutter's side included.
        const ring = () => page.$eval('#code-editor', (el) => {
            const style = getComputedStyle(el, '::after');
            const drawn = style.borderLeftStyle === 'solid' && style.position === 'absolute' &&
                [style.top, style.right, style.bottom, style.left].every((at) => at === '0px');
            return [el.matches('.cm-focused'), drawn ? style.borderLeftColor : 'none'];
        });
        await page.focus('#code-input');
        assert.deepEqual(await ring(), [true, 'none'], 'focused as at start');
        // Back into the editor from the Encode button by keyboard.
        await page.focus('#encode-btn');
        await page.keyboard.press('Shift+Tab');
        // The ring must outlast the view's own update for the focus change, which comes a moment
        // later and rewrites its class attribute.
        await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
        assert.deepEqual(await ring(), [true, RING.color]);
        await page.click('#encode-btn');
        await page.click('.cm-content');
        assert.deepEqual(await ring(), [true, 'none'], 'by a click');
    });
