// Shared harness for the page tests: one headless Chromium per test file, a fresh page per
// test, the page loaded from its folder, and an optional stand-in host bridge whose commands
// each test answers, rejects or holds.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const {pathToFileURL} = require('node:url');
const {execFileSync} = require('node:child_process');
const os = require('node:os');
const {before, after} = require('node:test');
const {chromium} = require('playwright-core');

const PAGE_URL = pathToFileURL(path.resolve(__dirname, '../../src/index.html')).href;
const SHELL_SCRIPTS_DIR = path.resolve(__dirname, '../../host/shell/page_scripts');
const EDITOR_DIR = path.resolve(__dirname, '../../host/shell/editor');

// Every script the studio runs in its private world, in its order, as the build names them.
const STUDIO_SCRIPTS = (() => {
    const cmake =
        fs.readFileSync(path.resolve(__dirname, '../../host/shell/CMakeLists.txt'), 'utf8');
    const list = /set\(SHELL_PAGE_SCRIPTS([^)]*)\)/.exec(cmake)[1];
    return list.trim().split(/\s+/);
})();
// The page as the studio shows it: the editor in place and the shell's scripts over the page.
const STUDIO = {
    editor: true,
    shellScripts: STUDIO_SCRIPTS
};

const shellScriptPath = (name) => path.join(SHELL_SCRIPTS_DIR, name);

// The studio's editor, bundled from its folder as the build does it (once per test file), and
// its style sheet.
let editorBundle = null;
function editorFiles() {
    if (!editorBundle) {
        const output =
            path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'jex-editor-')), 'editor.js');
        execFileSync(
            'bash', [path.join(EDITOR_DIR, 'bundle.sh'), output],
            {stdio: ['ignore', 'ignore', 'inherit']});
        editorBundle = {
            script: fs.readFileSync(output, 'utf8'),
            style: fs.readFileSync(path.join(EDITOR_DIR, 'editor.css'), 'utf8'),
        };
        fs.rmSync(path.dirname(output), {recursive: true, force: true});
    }
    return editorBundle;
}

// Puts the editor in place as the studio does: its style sheet, then its script in the page's own
// world after the page's script.
async function startEditor(page) {
    const {script, style} = editorFiles();
    await page.addStyleTag({content: style});
    await page.addScriptTag({content: script});
}

const CHROMIUM_PATH = process.env.CHROMIUM_PATH || '/usr/bin/chromium';
const CHROMIUM_ARGS = [
    '--headless',
    '--no-sandbox',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
];

// Runs in the page before its own script. `plans` maps a command name to what it does:
// { answer: text } resolves, { reject: text } rejects, { hold: true } stays pending until the
// test settles it through window.__bridge.settle(). Unplanned commands are held.
// A plan or an outcome may carry `notes`, which the bridge hands over as the studio's does: a
// `jex-bridge:notes` event just before the call settles.
function installStandInBridge(plans) {
    const calls = [];
    const pending = [];
    const tellNotes = (notes) => {
        if (notes)
            document.dispatchEvent(
                new CustomEvent('jex-bridge:notes', {detail: JSON.stringify(notes)}));
    };
    window.__bridge = {
        plans,
        calls,
        pendingCount: (command) => pending.filter((p) => p.command === command).length,
        // Settles the oldest held call of `command`, or its newest with `newest`.
        settle(command, outcome, newest = false) {
            const index = newest ? pending.findLastIndex((p) => p.command === command) :
                                   pending.findIndex((p) => p.command === command);
            if (index < 0)
                throw new Error('no held call of ' + command);
            const [call] = pending.splice(index, 1);
            tellNotes(outcome.notes);
            if ('reject' in outcome)
                call.reject(outcome.reject);
            else
                call.resolve(outcome.answer);
        },
    };
    window.hostBridge = {
        invoke(command, args) {
            calls.push(
                {command, args: args === undefined ? null : JSON.parse(JSON.stringify(args))});
            const plan = window.__bridge.plans[command] || {hold: true};
            if ('answer' in plan || 'reject' in plan)
                tellNotes(plan.notes);
            if ('answer' in plan)
                return Promise.resolve(plan.answer);
            if ('reject' in plan)
                return Promise.reject(plan.reject);
            return new Promise((resolve, reject) => pending.push({command, resolve, reject}));
        },
    };
}

let browser;

// Registers the browser's lifetime hooks for the calling test file.
function useBrowser() {
    before(async () => {
        browser = await chromium.launch({executablePath: CHROMIUM_PATH, args: CHROMIUM_ARGS});
    });
    after(async () => {
        if (browser)
            await browser.close();
    });
}

// Runs the shell's page scripts (host/shell/page_scripts/NAME), in the order named, the way
// the studio does: in a private script world that shares the page's DOM but not its globals,
// after the page's own script.
async function runShellScripts(page, names) {
    const cdp = await page.context().newCDPSession(page);
    const {frameTree} = await cdp.send('Page.getFrameTree');
    const {executionContextId} = await cdp.send(
        'Page.createIsolatedWorld', {frameId: frameTree.frame.id, worldName: 'shell'});
    for (const name of names) {
        const source = fs.readFileSync(shellScriptPath(name), 'utf8');
        const {exceptionDetails} =
            await cdp.send('Runtime.evaluate', {expression: source, contextId: executionContextId});
        if (exceptionDetails) {
            const {exception, text} = exceptionDetails;
            throw new Error(name + ': ' + (exception?.description ?? text));
        }
    }
}

// Opens the page in a fresh context. Options:
//   host: plans for the stand-in bridge (host mode); absent means development mode;
//   clock: install the page clock before load, so timers run only when the test says so;
//   viewport: { width, height };
//   editor: put the studio's editor in place of the text area, as the studio does;
//   shellScripts: names of the shell's page scripts to run after the page's script (and the
//   editor).
// The page's script errors are collected in page.errors; tests check it stays empty.
async function openPage(t, {
    host,
    clock = false,
    viewport = {
        width: 1400,
        height: 900
    },
    shellScripts = [],
    editor = false,
} = {}) {
    const context = await browser.newContext({viewport});
    t.after(() => context.close());
    const page = await context.newPage();
    page.errors = [];
    page.on('pageerror', (error) => page.errors.push(String(error)));
    if (host)
        await page.addInitScript(installStandInBridge, host);
    if (clock) {
        // The fake clock stands still: timers fire only when the test advances it.
        await page.clock.install({time: 0});
        await page.clock.pauseAt(1000);
    }
    await page.goto(PAGE_URL);
    if (editor)
        await startEditor(page);
    if (shellScripts.length > 0)
        await runShellScripts(page, shellScripts);
    return page;
}

// The log as a list of { text, className }, one per line, in order.
function logLines(page) {
    return page.$$eval(
        '#output-content > *',
        (lines) => lines.map((line) => ({text: line.textContent, className: line.className})));
}

// The log's texts without the trailing line feed that every line carries.
async function logTexts(page) {
    return (await logLines(page)).map((line) => line.text.replace(/\n$/, ''));
}

function status(page) {
    return page.$eval('#status-text', (el) => ({text: el.textContent, className: el.className}));
}

function text(page, selector) { return page.$eval(selector, (el) => el.textContent); }

function bridgeCalls(page) { return page.evaluate(() => window.__bridge.calls); }

function settle(page, command, outcome, {newest = false} = {}) {
    return page.evaluate(
        ([c, o, n]) => window.__bridge.settle(c, o, n), [command, outcome, newest]);
}

function setPlan(page, command, plan) {
    return page.evaluate(([c, p]) => {
        window.__bridge.plans[c] = p;
    }, [command, plan]);
}

// Sets the editor's text as a script does, with the `input` that the page's own writes send.
async function setEditor(page, source) {
    await page.$eval('#code-input', (el, text) => {
        el.value = text;
        el.dispatchEvent(new Event('input', {bubbles: true}));
    }, source);
}

module.exports = {
    PAGE_URL,
    STUDIO_SCRIPTS,
    STUDIO,
    SHELL_SCRIPTS_DIR,
    CHROMIUM_PATH,
    CHROMIUM_ARGS,
    useBrowser,
    openPage,
    logLines,
    logTexts,
    status,
    text,
    bridgeCalls,
    settle,
    setPlan,
    setEditor,
};
