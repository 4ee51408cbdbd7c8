// The editor's events for the rest of the shell. The shell's own scripts run in a script world of
// their own, which shares the page's DOM but not its objects: they talk to the editor with DOM
// events on `document`, whose string details cross between worlds.
//
//   jex-editor:get-text             → answered at once (inside the dispatch) by
//                                     jex-editor:text, detail: the text
//   jex-editor:set-text, detail JSON {"text": "...", "history": "fresh" | "undoable",
//                                     "place": "keep" (optional: caret line and scroll stay)}
//                                   → the page's whole-text replace (`setText`, text_area.js):
//                                     fires `input`, then `text-replaced`, on the text area
//   jex-editor:command, detail NAME → runs the editor's command (commands.js)
//   jex-editor:zoom, detail PERCENT → the editor's text at that size (25 to 400) of the page's
//   jex-editor:ready                ← dispatched once the editor is there; the root element
//                                     then carries data-jex-editor="ready" for late scripts
const HISTORY_KINDS = ['fresh', 'undoable'];
// The find bar's fields keep their own undo.
const FIELD_COMMANDS = ['undo', 'redo'];

function readSetText(detail) {
    let request;
    try {
        request = JSON.parse(detail);
    } catch (ignored) {
        return null;
    }
    if (!request || typeof request.text !== 'string' || !HISTORY_KINDS.includes(request.history))
        return null;
    return request;
}

// `setText` is the page's whole-text replace (bindTextArea, text_area.js).
export function answerPageEvents(editor, setText) {
    document.addEventListener('jex-editor:get-text', () => {
        document.dispatchEvent(new CustomEvent('jex-editor:text', {detail: editor.text()}));
    });
    document.addEventListener('jex-editor:set-text', (event) => {
        const request = readSetText(event.detail);
        if (!request) {
            console.error(
                'jex-editor:set-text needs {"text": string, "history": "fresh" or "undoable"}');
            return;
        }
        setText(
            request.text,
            {undoable: request.history === 'undoable', keepPlace: request.place === 'keep'});
    });
    document.addEventListener('jex-editor:command', (event) => {
        const name = String(event.detail);
        const field = document.activeElement;
        if (FIELD_COMMANDS.includes(name) && field instanceof HTMLInputElement &&
            editor.view.dom.contains(field)) {
            document.execCommand(name);
            return;
        }
        editor.command(name);
    });
    document.addEventListener('jex-editor:zoom', (event) => {
        const percent = Number(event.detail);
        if (!Number.isInteger(percent) || percent < 25 || percent > 400) {
            console.error('jex-editor:zoom needs a whole percent from 25 to 400');
            return;
        }
        editor.zoom(percent);
    });
    document.documentElement.dataset.jexEditor = 'ready';
    document.dispatchEvent(new Event('jex-editor:ready'));
}
