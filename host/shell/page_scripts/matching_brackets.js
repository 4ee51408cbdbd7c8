// Matching brackets: with the caret beside (, ), [, ], { or } of code, that bracket and its
// partner are marked in the painted layer, a bracket without a partner in the error colour.
// Brackets in comments and literals count for nothing (c_lexer.js tells which are).
(function () {
    'use strict';

    const jexEditor = window.jexEditor;
    const jexCode = window.jexCode;
    if (!jexEditor || !jexCode) return;
    const editor = jexEditor.element;

    let frameRequested = false;
    let shown = '';

    function show(ranges) {
        const key = JSON.stringify(ranges);
        if (key === shown) return;
        shown = key;
        jexEditor.decorate('brackets', ranges);
    }

    // The bracket just before the caret wins over the one just after it.
    function update() {
        frameRequested = false;
        const caret = editor.selectionStart;
        if (caret !== editor.selectionEnd) {
            show([]);
            return;
        }
        for (const at of [caret - 1, caret]) {
            if (at < 0) continue;
            const partner = jexCode.bracketPartner(at);
            if (partner === null) continue;
            if (partner === -1) {
                show([{ start: at, end: at + 1, className: 'bracket-unmatched' }]);
            } else {
                const [first, second] = at < partner ? [at, partner] : [partner, at];
                show([
                    { start: first, end: first + 1, className: 'bracket-match' },
                    { start: second, end: second + 1, className: 'bracket-match' },
                ]);
            }
            return;
        }
        show([]);
    }

    function schedule() {
        if (frameRequested) return;
        frameRequested = true;
        requestAnimationFrame(update);
    }

    editor.addEventListener('input', schedule);
    editor.addEventListener('focus', schedule);
    document.addEventListener('selectionchange', () => {
        if (document.activeElement === editor) schedule();
    });
})();
