// The editor's document events over the plain text area #code-input, for as long as the text
// area is the editor: `jex-editor:get-text` is answered at once with `jex-editor:text`,
// `jex-editor:set-text` (`{"text", "history"}`) replaces the text and fires `input` then
// `text-replaced`, and `jex-editor:ready` says the editor exists. The editor component answers
// these itself; remove this file when it lands.
(() => {
    'use strict';
    const editor = document.getElementById('code-input');
    if (!editor)
        return;

    // A fresh history over the engine's one undo stack for the page: Undo stops at the text put
    // in, since the engine would apply the replaced text's steps to it.
    let floor = null;
    editor.addEventListener('beforeinput', (event) => {
        if (event.inputType === 'historyUndo' && floor !== null && editor.value === floor) {
            event.preventDefault();
        }
    });

    document.addEventListener('jex-editor:get-text', () => {
        document.dispatchEvent(new CustomEvent('jex-editor:text', {detail: editor.value}));
    });

    document.addEventListener('jex-editor:set-text', (event) => {
        const {text, history} = JSON.parse(event.detail);
        if (history !== 'fresh' && window.jexEditor) {
            window.jexEditor.replaceText(text);
            return;
        }
        // A plain value write: the engine keeps no undo step of it.
        editor.value = text;
        floor = editor.value;
        editor.focus();
        editor.setSelectionRange(0, 0);
        editor.scrollTop = 0;
        editor.scrollLeft = 0;
        editor.dispatchEvent(new Event('input', {bubbles: true}));
        editor.dispatchEvent(new Event('text-replaced', {bubbles: true}));
    });

    document.dispatchEvent(new CustomEvent('jex-editor:ready'));
})();
