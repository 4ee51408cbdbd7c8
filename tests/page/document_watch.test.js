// The page's half of the document (the shell's document_watch.js and disk_bar.js over the page
// and its editor), with a stand-in for the host's message handler: what it posts, what it answers,
// the generation on each, and whether the editor's text is unsaved.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const assert = require('node:assert/strict');
const {useBrowser, openPage, SHELL_SCRIPTS_DIR} = require('./harness');

useBrowser();

// The page with its editor and the two scripts in a private world, where the host's handler
// `jexDocument` is a stand-in that keeps what is posted to it.
async function openDocument(t) {
    const page = await openPage(t, {editor: true});
    const cdp = await page.context().newCDPSession(page);
    const {frameTree} = await cdp.send('Page.getFrameTree');
    const {executionContextId} = await cdp.send(
        'Page.createIsolatedWorld', {frameId: frameTree.frame.id, worldName: 'shell'});
    const run = async (expression) => {
        const {result, exceptionDetails} = await cdp.send(
            'Runtime.evaluate', {expression, contextId: executionContextId, returnByValue: true});
        if (exceptionDetails)
            throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
        return result.value;
    };
    await run(`window.posted = [];
        window.webkit = {messageHandlers: {jexDocument: {postMessage: (m) => posted.push(m)}}};`);
    for (const name of ['document_watch.js', 'disk_bar.js'])
        await run(fs.readFileSync(path.join(SHELL_SCRIPTS_DIR, name), 'utf8'));
    const read = (message) => {
        const end = message.indexOf('\n');
        return {...JSON.parse(message.slice(0, end)), text: message.slice(end + 1)};
    };
    return {
        page,
        // What the host's call answers, read.
        ask: async (request) => {
            const answer =
                await run(`jexDocument.receive(${JSON.stringify(JSON.stringify(request))})`);
            return answer === null ? null : read(answer);
        },
        posted: async () => (await run('posted')).map(read),
        // What was posted, once there are `count` messages (within five seconds).
        waitPosted: async (count) => {
            const end = Date.now() + 5000;
            while ((await run('posted.length')) < count && Date.now() < end)
                await new Promise((resolve) => setTimeout(resolve, 50));
            return (await run('posted')).map(read);
        },
    };
}

const editorText = (page) => page.$eval('#code-input', (el) => el.value);
const put = (text, generation, extra = {}) => ({
    verb: 'put',
    text,
    generation,
    history: 'fresh',
    place: 'start',
    saved: true,
    line: '',
    token: generation,
    ...extra
});

test('the start is reported once, unmodified, under no generation', async (t) => {
    const doc = await openDocument(t);
    const [started] = await doc.posted();
    assert.equal(started.kind, 'started');
    assert.equal(started.generation, 0);
    assert.equal(started.modified, false);
    assert.equal(started.text, await editorText(doc.page));
});

test(
    'a put is answered under its generation, and nothing is posted before the answer',
    async (t) => {
        const doc = await openDocument(t);
        const before = (await doc.posted()).length;
        const held = await doc.ask(put('int b;\n', 7));
        assert.deepEqual(
            [held.kind, held.generation, held.modified, held.text], ['text', 7, false, 'int b;\n']);
        assert.equal((await doc.posted()).length, before, 'a report before the answer');
        assert.equal(await editorText(doc.page), 'int b;\n');
    });

test('typing makes the text unsaved; typing it back makes it saved again', async (t) => {
    const doc = await openDocument(t);
    await doc.ask(put('int a;', 3));
    await doc.page.click('.cm-content');
    await doc.page.keyboard.press('Control+End');
    await doc.page.keyboard.type('x');
    assert.equal((await doc.ask({verb: 'text'})).modified, true);
    await doc.page.keyboard.press('Backspace');
    const now = await doc.ask({verb: 'text'});
    assert.deepEqual([now.modified, now.generation, now.text], [false, 3, 'int a;']);
    // The typing is also reported by itself, under the document's generation.
    const reports = await doc.waitPosted(2);
    assert.ok(reports.slice(1).every((r) => r.generation === 3), JSON.stringify(reports));
});

test(
    'saved takes the text of the named answer as the baseline, not what was typed since',
    async (t) => {
        const doc = await openDocument(t);
        await doc.ask(put('int a;', 1));
        await doc.page.click('.cm-content');
        await doc.page.keyboard.press('Control+End');
        await doc.page.keyboard.type('b');
        const read = await doc.ask({verb: 'text'});
        await doc.page.keyboard.type('c');  // after the host read the text, before it wrote it
        const saved = await doc.ask({verb: 'saved', read: read.read, generation: 2});
        assert.deepEqual([saved.generation, saved.modified, saved.text], [2, true, 'int a;bc']);
        await doc.page.keyboard.press('Backspace');
        assert.equal((await doc.ask({verb: 'text'})).modified, false);
    });

test('an abandoned put puts back the text and the generation it replaced', async (t) => {
    const doc = await openDocument(t);
    await doc.ask(put('int a;', 4));
    await doc.ask(put('int big;', 5, {token: 99}));
    assert.equal(await doc.ask({verb: 'abandon', token: 98}), null);
    assert.equal(await editorText(doc.page), 'int big;', 'another token changes nothing');
    await doc.ask({verb: 'abandon', token: 99});
    const now = await doc.ask({verb: 'text'});
    assert.deepEqual([now.text, now.generation, now.modified], ['int a;', 4, false]);
});

test('a restored copy is unsaved from the start', async (t) => {
    const doc = await openDocument(t);
    const restored = await doc.ask(put('int unsaved;', 2, {saved: false, token: 0}));
    assert.equal(restored.modified, true);
});

test('a lone surrogate leaves the page as U+FFFD and is counted', async (t) => {
    const doc = await openDocument(t);
    const held = await doc.ask(put('a\uD800b', 1));
    assert.deepEqual([held.text, held.repaired], ['a\uFFFDb', 1]);
});

test('a reload is one undoable step that keeps the caret line and the scroll', async (t) => {
    const doc = await openDocument(t);
    const lines = Array.from({length: 300}, (_, n) => `int line${n + 1};`).join('\n');
    await doc.ask(put(lines, 1));
    await doc.page.click('.cm-content');
    await doc.page.keyboard.press('Control+End');
    for (let i = 0; i < 100; i += 1)
        await doc.page.keyboard.press('ArrowUp');
    const frame = () => doc.page.evaluate(
        () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    const scrollTop = () => doc.page.$eval('.cm-scroller', (el) => el.scrollTop);
    const caretLine = () => doc.page.$eval('.cm-activeLineGutter', (el) => el.textContent);
    await frame();
    const top = await scrollTop();
    assert.ok(top > 1000, `scrolled down: ${top}`);
    assert.equal(await caretLine(), '200');
    const changed = lines.replace('int line1;', 'int theirs;').replace(/\nint line300;$/, '');
    const held = await doc.ask(put(changed, 2, {history: 'undoable', place: 'keep'}));
    assert.deepEqual([held.modified, held.generation], [false, 2]);
    await frame();
    assert.equal(await caretLine(), '200');
    // The same line at the top of the view, to within a few pixels.
    const after = await scrollTop();
    assert.ok(Math.abs(after - top) <= 4, `scrolled from ${top} to ${after}`);
    // Undo brings the text from before the reload back, which the file no longer holds.
    await doc.page.keyboard.press('Control+z');
    const undone = await doc.ask({verb: 'text'});
    assert.deepEqual([undone.text === lines, undone.modified], [true, true]);
});

test('the bar shows the host\'s text and posts the choice under the generation', async (t) => {
    const doc = await openDocument(t);
    await doc.ask(put('int a;', 6));
    // [state, text, the buttons, the choice clicked]
    const cases = [
        ['changed', '\u201ca.c\u201d changed on disk.', ['Reload', 'Keep Mine'], 'keep'],
        ['deleted', '\u201ca.c\u201d is no longer a file.', ['Save', 'Close Bar'], 'close'],
    ];
    for (const [state, text, labels, choice] of cases) {
        const before = (await doc.posted()).length;
        await doc.ask({verb: 'bar', state, text});
        assert.equal(await doc.page.$eval('.disk-bar-text', (el) => el.textContent), text);
        assert.deepEqual(
            await doc.page.$$eval('.disk-bar button', (all) => all.map((b) => b.textContent)),
            labels);
        await doc.page.click(`.disk-bar button[data-choice='${choice}']`);
        const posted = await doc.waitPosted(before + 1);
        const last = posted[posted.length - 1];
        assert.deepEqual([last.kind, last.choice, last.generation], ['bar', choice, 6]);
        assert.equal(await doc.page.$eval('.disk-bar', (el) => el.hidden), true);
    }
    assert.deepEqual(doc.page.errors, []);
});

test(
    'the host\'s log lines are written by the page\'s log writer, the newest in view',
    async (t) => {
        const doc = await openDocument(t);
        await doc.page.evaluate(() => {
            for (let i = 0; i < 200; i++) {
                const line = document.createElement('span');
                line.textContent = 'earlier ' + i + '\n';
                document.getElementById('output-content').append(line);
            }
        });
        assert.equal(await doc.ask({verb: 'log', line: 'Saved as a.c', kind: 'warn'}), null);
        await doc.ask({verb: 'log', line: 'Opened b.c'});
        await doc.ask({verb: 'log', line: ''});
        await doc.ask(put('int b;', 1, {line: 'Restored b.c'}));
        const {lines, inView} = await doc.page.evaluate(() => {
            const output = document.getElementById('output');
            const all = [...document.querySelectorAll('#output-content > *')];
            const last = all[all.length - 1].getBoundingClientRect();
            return {
                lines: all.slice(199).map((line) => [line.textContent, line.className]),
                inView: last.bottom <= output.getBoundingClientRect().bottom + 1,
            };
        });
        assert.deepEqual(lines, [
            ['earlier 199\n', ''],
            ['Saved as a.c\n', 'warn'],
            ['Opened b.c\n', 'info'],
            ['Restored b.c\n', 'info'],
        ]);
        assert.ok(inView);
        assert.deepEqual(doc.page.errors, []);
    });
