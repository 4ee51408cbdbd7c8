// The editor binds exactly the keys of the studio's command table
// (host/shell/commands/commands.json): the keymap the editor is built with, read from its state as
// the library sees it, against the table's rows that are the editor's. A key bound by an extension
// the table does not list (the library's default keymaps come with some) fails here.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const os = require('node:os');
const fs = require('node:fs');
const {useBrowser, openPage} = require('./harness');

useBrowser();

const EDITOR_DIR = path.resolve(__dirname, '../../host/shell/editor');

// The editor's extensions and the key table's reading, bundled with the library's packages from
// the editor's folder (bundle.sh installs them from the lock file), as a script that answers the
// keys bound and the keys the table names.
function keymapScript() {
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'jex-editor-keys-'));
    try {
        execFileSync(
            'bash', [path.join(EDITOR_DIR, 'bundle.sh'), path.join(scratch, 'page.js')],
            {stdio: ['ignore', 'ignore', 'inherit']});
        const esbuild = require(path.join(EDITOR_DIR, 'node_modules', 'esbuild'));
        const entry = `
            import {EditorState} from '@codemirror/state';
            import {keymap} from '@codemirror/view';
            import {editorExtensions} from './editor.js';
            import {boundKeys} from './keys.js';
            window.__editorKeys = () => {
                const state = EditorState.create({
                    extensions: editorExtensions({onUserChange() {}, focusScroll: {extension: []}}),
                });
                return {
                    bound: state.facet(keymap).flat().map((b) => b.linux ?? b.key).filter(Boolean),
                    table: boundKeys().map((entry) => entry.key),
                };
            };`;
        const built = esbuild.buildSync({
            stdin: {contents: entry, resolveDir: EDITOR_DIR, loader: 'js'},
            bundle: true,
            format: 'iife',
            define: {SCRATCH_FILE_NAME: '"jex_gui_input.c"'},
            write: false,
            logLevel: 'warning',
        });
        return built.outputFiles[0].text;
    } finally {
        fs.rmSync(scratch, {recursive: true, force: true});
    }
}

test('the editor binds the keys of the command table and no other', async (t) => {
    const page = await openPage(t);
    await page.addScriptTag({content: keymapScript()});
    const {bound, table} = await page.evaluate(() => window.__editorKeys());
    assert.deepEqual([...bound].sort(), [...table].sort());
    // The library's defaults that no row lists stay unbound; the page's Encode key is the page's.
    for (const key of ['Mod-Shift-m', 'Mod-Enter'])
        assert.ok(!bound.includes(key), key);
    for (const key of ['Shift-Mod-k', 'Mod-[', 'Alt-l', 'Mod-i', 'Ctrl-m', 'Mod-Home', 'F8'])
        assert.ok(bound.includes(key), key);
});
