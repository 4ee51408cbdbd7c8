// The editor is ready to type in once the page has started: it takes the focus with the caret at
// the start of its text, scrolled to the top, so the page shows what it showed before.
(function () {
    'use strict';

    const editor = document.getElementById('code-input');
    if (!editor || document.activeElement !== document.body) return;
    editor.focus({ preventScroll: true });
    editor.setSelectionRange(0, 0);
    editor.scrollTop = 0;
    editor.scrollLeft = 0;
})();
