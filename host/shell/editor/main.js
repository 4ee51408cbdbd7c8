// The studio's code editor, put in place of the page's text area `#code-input`. Bundled by the
// build into one script that runs in the page's own script world at the end of loading, after
// the page's script (see README.md beside this file).
import {followDiagnostics} from './diagnostics.js';
import {createEditor} from './editor.js';
import {answerPageEvents} from './page_events.js';
import {applyLook, bindTextArea, notifyInput, ownText, textAreaLook} from './text_area.js';

function start() {
    const textArea = document.getElementById('code-input');
    if (!textArea || textArea.dataset.editor)
        return;
    textArea.dataset.editor = 'code-editor';
    const look = textAreaLook(textArea);
    const editor = createEditor({
        text: ownText(textArea),
        placeholderText: textArea.placeholder,
        onUserChange: () => notifyInput(textArea),
    });
    const {view} = editor;
    view.dom.id = 'code-editor';
    applyLook(view.dom, look);
    textArea.before(view.dom);
    bindTextArea(textArea, editor);
    followDiagnostics(view, textArea);
    answerPageEvents(editor, textArea);
    // The editor has the focus at start, caret at the start.
    view.focus();
}

start();
