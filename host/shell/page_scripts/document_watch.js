// The document script: tells the host what the editor holds and whether that is unsaved, so that
// it can mark the window as modified and keep a recovery copy (once when the page has started,
// then each time the text changed and typing paused for half a second, or after at most a second
// of steady typing), answers the host's questions before each decision on the text, and carries
// out what the host asks of the page.
//
// Unsaved is this script's judgement: the text differs from the baseline, the text the editor
// was last given as a file's (open, reload) or handed over for a save; at start, the text the
// editor started with. Every message carries the generation the host gave with the last text
// put in or saved, so that the host drops what was said about another document.
//
// It talks to the editor only through its events on `document` (the editor lives in the page's
// world; a CustomEvent's string detail crosses worlds): `jex-editor:get-text`, answered at once
// with `jex-editor:text`; `jex-editor:set-text` with `{"text", "history": "fresh" | "undoable"}`;
// `jex-editor:ready` once the editor exists. Every change of the text fires `input` on
// #code-input, so that event is all there is to follow.
//
// With the host, one shape each way (see document_page.h): the host calls
// `jexDocument.receive(message)` with a JSON object `{"verb": …}`; what goes back, as a message
// or an answer, is one line of JSON `{"kind", "repaired", "generation", "modified", "read"}`, a
// line feed, then the text as it is.
(() => {
    'use strict';
    const handlers = window.webkit && window.webkit.messageHandlers;
    if (!handlers || !handlers.jexDocument)
        return;
    const host = handlers.jexDocument;

    const QUIET_MS = 500;
    const LONGEST_WAIT_MS = 1000;

    // A lone UTF-16 surrogate has no UTF-8 form: the engine would cut the text there when it hands
    // it over. Each becomes U+FFFD here; the count goes with it, and the host says so in the log.
    const LONE_SURROGATE =
        /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;
    const wellFormed = (text) => {
        let repaired = 0;
        const fixed = text.replace(LONE_SURROGATE, () => {
            repaired += 1;
            return '\uFFFD';
        });
        return {text: fixed, repaired};
    };

    const readText = () => {
        let text = null;
        const take = (event) => {
            text = String(event.detail);
        };
        document.addEventListener('jex-editor:text', take);
        document.dispatchEvent(new CustomEvent('jex-editor:get-text'));
        document.removeEventListener('jex-editor:text', take);
        return text;
    };

    const setText = (text, history, place) => {
        document.dispatchEvent(new CustomEvent(
            'jex-editor:set-text', {detail: JSON.stringify({text, history, place})}));
    };

    let generation = 0;
    let baseline = null;  // null: no text of a file (a restored copy): everything is unsaved
    let reads = 0;
    let lastRead = null;  // the last text handed to the host's question, {read, text}

    const envelope = (kind, text, extra) => {
        const clean = wellFormed(text);
        const modified = baseline === null || text !== baseline;
        return JSON.stringify({kind, repaired: clean.repaired, generation, modified, ...extra}) +
            '\n' + clean.text;
    };

    let reported = null;
    let quietTimer = 0;
    let longestTimer = 0;

    const stopWaiting = () => {
        clearTimeout(quietTimer);
        clearTimeout(longestTimer);
        quietTimer = longestTimer = 0;
    };

    const report = (kind) => {
        stopWaiting();
        const text = readText();
        if (text === null)
            return;
        reported = text;
        host.postMessage(envelope(kind, text));
    };

    const reportIfChanged = () => {
        if (readText() === reported)
            stopWaiting();
        else
            report('text');
    };

    document.addEventListener('input', (event) => {
        if (!(event.target instanceof Element) || event.target.id !== 'code-input')
            return;
        clearTimeout(quietTimer);
        quietTimer = setTimeout(reportIfChanged, QUIET_MS);
        if (!longestTimer)
            longestTimer = setTimeout(reportIfChanged, LONGEST_WAIT_MS);
    }, true);

    // The page's own log writer writes the line (src/main.js): this world cannot call it.
    const log = (line, kind) => {
        if (line)
            document.dispatchEvent(
                new CustomEvent('jex-page:log', {detail: JSON.stringify({line, kind})}));
    };

    // The last text put in for the host, and what it replaced, until the host either took it or
    // gave up waiting (then the old text and its generation go back, so no file's text sits
    // under another's name).
    let lastPut = null;

    const verbs = {
        text() {
            const text = readText();
            if (text === null)
                return null;
            reads += 1;
            lastRead = {read: reads, text};
            return envelope('text', text, {read: reads});
        },
        // Nothing is posted before the answer: the host takes this text as the document's only
        // from the answer, under the new generation.
        put({text, history, place, saved, generation: given, line, token}) {
            const before = {text: readText(), generation, baseline};
            stopWaiting();
            setText(text, history === 'fresh' ? 'fresh' : 'undoable', place);
            generation = given;
            reported = readText();
            baseline = saved ? reported : null;
            log(line);
            lastPut = token ? {token, before} : null;
            return verbs.text();
        },
        abandon({token}) {
            if (!lastPut || lastPut.token !== token)
                return null;
            const {before} = lastPut;
            lastPut = null;
            if (before.text !== null)
                setText(before.text, 'fresh');
            stopWaiting();
            reported = before.text;
            generation = before.generation;
            baseline = before.baseline;
            return null;
        },
        // The text of answer `read` was written to the file: the new baseline.
        saved({read, generation: given}) {
            if (lastRead && lastRead.read === read)
                baseline = lastRead.text;
            generation = given;
            reported = readText();
            return verbs.text();
        },
        log({line, kind}) {
            log(line, kind);
            return null;
        },
        // The size of the editor's text, in percent of the page's.
        zoom({percent}) {
            document.dispatchEvent(new CustomEvent('jex-editor:zoom', {detail: String(percent)}));
            return null;
        },
        // A command of the editor's (the command table's id), whatever has the focus.
        command({name}) {
            document.dispatchEvent(new CustomEvent('jex-editor:command', {detail: String(name)}));
            return null;
        },
        // The bar above the editor (disk_bar.js builds it).
        bar({state, text}) {
            document.dispatchEvent(
                new CustomEvent('jex-document:bar', {detail: JSON.stringify({state, text})}));
            return null;
        },
    };

    document.addEventListener('jex-document:bar-choice', (event) => {
        host.postMessage(
            JSON.stringify({kind: 'bar', generation, choice: String(event.detail)}) + '\n');
    });

    window.jexDocument = Object.freeze({
        receive(message) {
            const request = JSON.parse(message);
            const verb =
                Object.prototype.hasOwnProperty.call(verbs, request.verb) && verbs[request.verb];
            return verb ? verb(request) : null;
        },
    });

    // The editor may not exist yet: it says when it does. Its starting text is the baseline of a
    // new program.
    const start = () => {
        baseline = readText();
        report('started');
    };
    if (readText() !== null)
        start();
    else
        document.addEventListener('jex-editor:ready', start, {once: true});
})();
