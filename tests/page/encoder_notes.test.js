// What the host says beside an encode's answer: the document's name in place of the scratch
// copy's path, a successful encode's warnings below its summary, a notice of the studio's own;
// only the newest encode shows any of it.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {useBrowser, openPage, setEditor, setPlan, settle, logLines, logTexts, STUDIO} =
    require('./harness');

useBrowser();

const HOLD_REST = {
    get_cluster_status: {hold: true},
    run_gpu_benchmark: {hold: true}
};
const SUMMARY = JSON.stringify({
    functions: 1,
    loops: 0,
    lines_in: 3,
    lines_out: 4,
    jex_size: 10,
    binary_size: 20,
    compile_time: 0.1
});
const SCRATCH = '/tmp/jex-studio-Ab12Cd/jex_gui_input.c';
const FAILURE = SCRATCH + ': In function \'main\':\n' + SCRATCH +
    ':3:5: error: unknown type name \'flot\'\n' +
    '/usr/include/stdio.h:1:1: note: elsewhere';
const WARNINGS = SCRATCH + ':1:7: warning: initialization of \'char *\' from \'int\'\n' + SCRATCH +
    ':3:5: warning: unused variable \'q\'\n';
const SOURCE = 'char *p = 42;\nint main(void) {\n    flot q;\n}';

const exposeView = (page) => page.evaluate(() => {
    window.__view = () => document.querySelector('.cm-content').cmTile.root.view;
});
const linkTexts = (page) =>
    page.$$eval('#output-content a.diagnostic-link', (links) => links.map((a) => a.textContent));
const underlines = (page) =>
    page.evaluate(() => ({
                      error: document.querySelectorAll('.cm-lintRange-error').length,
                      warning: document.querySelectorAll('.cm-lintRange-warning').length,
                  }));
const caret = (page) => page.evaluate(() => window.__view().state.selection.main.head);

async function studioPage(t, transpile) {
    const page = await openPage(t, {host: {...HOLD_REST, transpile_code: transpile}, ...STUDIO});
    await exposeView(page);
    await setEditor(page, SOURCE);
    return page;
}

test(
    'a failure\'s locations read as the document\'s name, the tooltip keeps the text',
    async (t) => {
        // (notes beside the answer, the link texts, the line as shown)
        const cases = [
            [undefined, [SCRATCH + ':3:5'], 'Error: ' + FAILURE],
            [
                {source_name: 'main.c'}, ['main.c:3:5'],
                'Error: ' + FAILURE.replaceAll(SCRATCH, 'main.c')
            ],
        ];
        for (const [notes, links, shown] of cases) {
            const page = await studioPage(t, {reject: FAILURE, notes});
            await page.click('#encode-btn');
            await page.waitForSelector('a.diagnostic-link');
            assert.deepEqual(await linkTexts(page), links);
            const line = await page.$eval(
                '#output-content > .error', (el) => ({text: el.textContent, title: el.title}));
            assert.equal(line.text, shown + '\n');
            assert.equal(line.title, notes ? 'Error: ' + FAILURE : '');
            // The link still puts the caret at the place in the editor.
            await page.click('a.diagnostic-link');
            assert.equal(await caret(page), SOURCE.indexOf('flot'));
            assert.deepEqual(await underlines(page), {error: 1, warning: 0});
            assert.deepEqual(page.errors, []);
        }
    });

test('a successful encode shows its warnings below the summary, underlined in amber', async (t) => {
    const page =
        await studioPage(t, {answer: SUMMARY, notes: {warnings: WARNINGS, source_name: 'main.c'}});
    await page.click('#encode-btn');
    await page.waitForSelector('a.diagnostic-link');
    const lines = await logLines(page);
    const tip = lines.findIndex((line) => line.text.startsWith('\n💡'));
    assert.deepEqual(lines.slice(tip + 1), [
        {text: '\n⚠ 2 warnings\n', className: 'warn'},
        {text: WARNINGS.replaceAll(SCRATCH, 'main.c'), className: 'warn'},
    ]);
    assert.deepEqual(await linkTexts(page), ['main.c:1:7', 'main.c:3:5']);
    assert.deepEqual(await underlines(page), {error: 0, warning: 2});
    assert.equal(await page.$eval('#status-text', (el) => el.textContent), 'Complete');

    // A later encode without warnings shows exactly the summary, and nothing stays underlined.
    await setPlan(page, 'transpile_code', {answer: SUMMARY});
    await page.click('#encode-btn');
    await page.waitForFunction(
        () => document.querySelector('#output-content').textContent.includes('💡'));
    const clean = await logTexts(page);
    assert.equal(clean.at(-1), '\n💡 Run, bench, or watch to continue.');
    assert.ok(!clean.some((text) => text.includes('⚠')));
    assert.deepEqual(await underlines(page), {error: 0, warning: 0});
    assert.deepEqual(page.errors, []);
});

test('warnings and notices belong to the newest encode only', async (t) => {
    const page = await studioPage(t, {hold: true});
    await page.click('#encode-btn');
    await page.click('#encode-btn');
    // The older one answers last, with warnings: the newer one's clean result stands.
    await settle(page, 'transpile_code', {answer: SUMMARY}, {newest: true});
    await page.waitForFunction(
        () => document.querySelector('#output-content').textContent.includes('💡'));
    await settle(
        page, 'transpile_code', {answer: SUMMARY, notes: {warnings: WARNINGS, notice: '⚠ older'}});
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    const texts = await logTexts(page);
    assert.ok(!texts.some((text) => text.includes('⚠')), texts.join('|'));
    assert.deepEqual(await underlines(page), {error: 0, warning: 0});

    // Notes that came with an older answer are not taken by the next one.
    await setPlan(page, 'transpile_code', {answer: SUMMARY});
    await page.click('#encode-btn');
    await page.waitForFunction(
        () => document.querySelector('#output-content').textContent.includes('💡'));
    assert.ok(!(await logTexts(page)).some((text) => text.includes('⚠')));
    assert.deepEqual(page.errors, []);
});

test('a notice goes below the error it came with; Run shows warnings too', async (t) => {
    const notice =
        '⚠ The temporary folder /gone cannot be used: No such file or directory (os error 2)';
    const page =
        await studioPage(t, {reject: 'No such file or directory (os error 2)', notes: {notice}});
    await page.click('#encode-btn');
    await page.waitForFunction(() => document.querySelector('#output-content .warn'));
    assert.deepEqual(await logLines(page), [
        {text: '⚡ Encoding...\n', className: 'info'},
        {text: 'Error: No such file or directory (os error 2)\n', className: 'error'},
        {text: notice + '\n', className: 'warn'},
    ]);

    await setPlan(page, 'transpile_code', {answer: SUMMARY, notes: {warnings: 'note only\n'}});
    await page.click('#run-btn');
    await page.waitForFunction(
        () => document.querySelector('#output-content').textContent.includes('note only'));
    const texts = await logTexts(page);
    assert.deepEqual(texts.slice(-4), [
        '\n💻 Program output:',
        '  (simulated — compile with JEX CLI for real output)',
        '\n⚠ The encoder also said:',
        'note only',
    ]);
    assert.deepEqual(page.errors, []);
});
