// The studio's code editor, put in place of the page's text area `#code-input`. Bundled by the
// build into one script that runs in the page's own script world at the end of loading, after
// the page's script (docs/architecture.md, "Shell page scripts and the editor").
import {followDiagnostics} from './diagnostics.js';
import {createEditor} from './editor.js';
import {answerPageEvents} from './page_events.js';
import {applyLook, bindTextArea, ownText, pageEditor, textAreaLook} from './text_area.js';

function start() {
    const textArea = document.getElementById('code-input');
    if (!textArea || textArea.dataset.editor)
        return;
    textArea.dataset.editor = 'code-editor';
    const look = textAreaLook(textArea);
    let changed = () => {};
    const editor = createEditor({
        text: ownText(textArea),
        placeholderText: textArea.placeholder,
        onUserChange: () => changed(),
    });
    const {view} = editor;
    view.dom.id = 'code-editor';
    applyLook(view.dom, look);
    textArea.before(view.dom);
    const attached = bindTextArea(textArea, editor, pageEditor());
    changed = attached.changed;
    followDiagnostics(view, textArea);
    answerPageEvents(editor, attached.setText);
    // The editor has the focus at start, caret at the start.
    view.focus();
}

start();
