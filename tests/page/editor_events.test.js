// What the page announces on the editor, which the shell's scripts listen to instead of
// watching the log or polling the text.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {useBrowser, openPage, setPlan, setEditor, STUDIO} = require('./harness');

useBrowser();

const HOLD_REST = {
    get_cluster_status: {hold: true},
    run_gpu_benchmark: {hold: true}
};

// Records the events named, in order, as [name, detail] on window.__events.
const record = (page) => page.evaluate(() => {
    window.__events = [];
    const editor = document.getElementById('code-input');
    for (const name of ['input', 'text-replaced', 'action-start']) {
        editor.addEventListener(name, (event) => window.__events.push([
            name, typeof event.detail === 'string' ? event.detail : null
        ]));
    }
    document.addEventListener(
        'action-failure',
        (event) =>
            window.__events.push(['action-failure', event.detail, event.target.textContent]));
});
const events = (page) => page.evaluate(() => window.__events.splice(0));
const editorValue = (page) => page.$eval('#code-input', (el) => el.value);

for (const [where, options] of [['the plain page', {}], ['the studio', STUDIO]])
    test(
        `every write of the whole text fires input, then text-replaced, once each, in ${where}`,
        async (t) => {
            const page = await openPage(t, options);
            await record(page);
            const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'jex-events-'));
            t.after(() => fs.rmSync(folder, {recursive: true, force: true}));
            const names = (list) => list.map(([name]) => name);

            await page.click('#clear-code');
            assert.deepEqual(names(await events(page)), ['input', 'text-replaced'], 'Clear');

            for (const [what, text] of [
                     ['short', 'int a;\r\n'], ['long', 'int b;\n'.repeat(400)],
                     ['longer', 'int c;\n'.repeat(40000)]]) {
                const file = path.join(folder, 'f.c');
                fs.writeFileSync(file, text);
                const chooser = page.waitForEvent('filechooser');
                await page.click('#load-file');
                await (await chooser).setFiles(file);
                await page.waitForFunction(
                    () => window.__events.some(([name]) => name === 'text-replaced'));
                assert.deepEqual(names(await events(page)), ['input', 'text-replaced'], what);
                assert.equal(await editorValue(page), text.replace(/\r\n/g, '\n'), what);
            }

            if (options.editor) {
                // The shell's whole-text replace, through the editor's events.
                for (const history of ['fresh', 'undoable']) {
                    await page.evaluate(
                        (h) => document.dispatchEvent(new CustomEvent(
                            'jex-editor:set-text',
                            {detail: JSON.stringify({text: 'int ' + h + ';', history: h})})),
                        history);
                    assert.deepEqual(
                        names(await events(page)), ['input', 'text-replaced'], history);
                    assert.equal(await editorValue(page), 'int ' + history + ';');
                }
            }
            assert.deepEqual(page.errors, []);
        });

test('actions announce the text they read, and failures their text on the log line', async (t) => {
    const page = await openPage(t, {host: HOLD_REST, ...STUDIO});
    await setEditor(page, '\n  int main(void) { return 0; }\n');
    await record(page);
    await setPlan(page, 'transpile_code', {reject: 'Compilation failed: boom'});
    await page.click('#encode-btn');
    await page.waitForFunction(() => window.__events.some(([name]) => name === 'action-failure'));
    assert.deepEqual(await events(page), [
        ['action-start', 'int main(void) { return 0; }'],
        ['action-failure', 'Compilation failed: boom', 'Error: Compilation failed: boom\n'],
    ]);
    await page.click('#report-btn');
    assert.deepEqual(await events(page), [['action-start', 'int main(void) { return 0; }']]);
    assert.deepEqual(page.errors, []);
});
