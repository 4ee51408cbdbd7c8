// Line numbers beside the editor.
//
// A gutter left of the text area shows one number per line, in the editor's font and line
// height (the geometry editor.js measured), and follows the text area's vertical scroll. The
// number of the line that holds the caret is highlighted. Other shell scripts mark lines by
// sending the gutter (`.line-numbers`) a `line-marks` event whose detail lists
// { line, kind: 'error' | 'warning', title }; each event replaces the marks before it.
//
// Typing must stay cheap in long sources, so the lines are counted only when the text may have
// gained or lost a line feed, and the numbers change only when the count changed. Only the
// numbers around the visible lines exist, as one text run with the marked numbers as spans: a
// column of ten thousand numbers would make every change to it (one more line) redraw a layer
// as tall as the text. The caret's number is a copy laid over its line, so that moving the
// caret redraws one number.
(function () {
    'use strict';

    const jexEditor = window.jexEditor;
    if (!jexEditor) return;
    const editor = jexEditor.element;

    // The gutter takes the editor's font so that each number sits on its line; the editor does
    // not wrap long lines (editor.js), which would take several rows beside a single number.
    const STYLE = `
.line-numbers {
    position: relative;
    flex: none;
    overflow: hidden;
    contain: strict;
    background: var(--bg);
    border-right: 1px solid var(--border);
    color: var(--text-dim);
    text-align: right;
    user-select: none;
    -webkit-user-select: none;
}
.line-numbers-lines,
.line-numbers > .current {
    position: absolute;
    top: 0;
    left: 0;
    right: 0;
    padding: 0 10px 0 12px;
    will-change: transform;
}
.line-numbers-lines {
    white-space: pre;
}
.line-numbers > .current {
    background: var(--bg);
    color: var(--text);
}
.line-numbers .mark-warning {
    color: var(--yellow);
    font-weight: 700;
    cursor: help;
}
.line-numbers .mark-error {
    color: var(--red);
    font-weight: 700;
    cursor: help;
}
`;

    const style = document.createElement('style');
    style.textContent = STYLE;
    document.head.appendChild(style);

    const gutter = document.createElement('div');
    gutter.className = 'line-numbers';
    gutter.setAttribute('aria-hidden', 'true');
    const lines = document.createElement('div');
    lines.className = 'line-numbers-lines';
    gutter.appendChild(lines);
    const caretNumber = document.createElement('div');
    caretNumber.className = 'current';
    const { font } = jexEditor.geometry();
    for (const property of ['fontFamily', 'fontSize', 'lineHeight', 'fontWeight']) {
        gutter.style[property] = font[property];
    }
    jexEditor.body.prepend(gutter);

    // Input that puts its `data` (null for a line break) at a collapsed caret.
    const TYPED_INPUT = new Set(['insertText', 'insertLineBreak', 'insertParagraph']);
    // Input that deletes the one character (or cluster) before or after a collapsed caret.
    const DELETE_INPUT = new Set(['deleteContentBackward', 'deleteContentForward']);
    const MARK_CLASSES = { error: 'mark-error', warning: 'mark-warning' };
    // Numbers drawn beyond each edge of the view, so that scrolling redraws them only now
    // and then.
    const MARGIN_LINES = 60;

    // The lines whose numbers are drawn, first to last.
    let drawnFirst = 1;
    let drawnLast = 0;
    let shownCount = 0;
    let shownDigits = 0;
    let currentLine = 0;
    let caretOffset = 0;
    // line -> { kind, title }
    let marks = new Map();
    let countDirty = true;
    let caretDirty = true;
    let frameRequested = false;
    // The text's length when the numbers were last right, and, set by `beforeinput`, whether
    // a deletion at the caret takes a line feed away.
    let knownLength = editor.value.length;
    let deletedFeed = null;

    const { countLines, lineTop } = jexEditor;

    // Draws the numbers from the line above the view's top to the line below its bottom, with
    // margins, unless they are drawn already. `force` redraws all the same.
    function drawNumbers(force = false) {
        const { first, last } = jexEditor.linesInView();
        if (last < first) return;
        const wantFirst = first;
        const wantLast = Math.min(shownCount, last);
        if (!force && wantFirst >= drawnFirst && wantLast <= drawnLast) return;
        drawnFirst = Math.max(1, wantFirst - MARGIN_LINES);
        drawnLast = Math.min(shownCount, wantLast + MARGIN_LINES);
        const parts = [];
        let run = '';
        for (let line = drawnFirst; line <= drawnLast; line += 1) {
            const feed = line < drawnLast ? '\n' : '';
            const mark = marks.get(line);
            if (!mark) {
                run += line + feed;
                continue;
            }
            if (run) parts.push(run);
            const number = document.createElement('span');
            number.textContent = String(line);
            number.className = MARK_CLASSES[mark.kind];
            number.title = mark.title;
            parts.push(number);
            run = feed;
        }
        if (run) parts.push(run);
        lines.replaceChildren(...parts);
        lines.style.transform = `translateY(${lineTop(drawnFirst)}px)`;
    }

    function showCount(count) {
        const before = shownCount;
        shownCount = count;
        const digits = Math.max(2, String(count).length);
        if (digits !== shownDigits) {
            shownDigits = digits;
            gutter.style.width = `calc(${digits}ch + 23px)`;
        }
        // Lines come and go at the end only as far as the numbers go: a drawn number changes
        // only if the end of the text is among them.
        if (count < drawnLast || drawnLast === before) drawNumbers(true);
        showCurrent(currentLine, true);
    }

    function showCurrent(line, redraw = false) {
        if (line === currentLine && !redraw) return;
        currentLine = line;
        if (line < 1 || line > shownCount) {
            caretNumber.remove();
            return;
        }
        const mark = marks.get(line);
        caretNumber.textContent = String(line);
        caretNumber.className = mark ? 'current ' + MARK_CLASSES[mark.kind] : 'current';
        if (mark) caretNumber.title = mark.title;
        else caretNumber.removeAttribute('title');
        if (caretNumber.parentNode !== gutter) gutter.appendChild(caretNumber);
        caretNumber.style.transform = `translateY(${lineTop(line)}px)`;
    }

    function showMarks(list) {
        marks = new Map();
        for (const { line, kind, title } of list) {
            if (!Number.isInteger(line) || line < 1 || !(kind in MARK_CLASSES)) continue;
            marks.set(line, { kind, title: String(title) });
        }
        drawNumbers(true);
        showCurrent(currentLine, true);
    }

    function followScroll() {
        drawNumbers();
        lines.style.transform = `translateY(${lineTop(drawnFirst)}px)`;
        if (caretNumber.parentNode === gutter) caretNumber.style.transform = `translateY(${lineTop(currentLine)}px)`;
    }

    // The caret's line, counted from the last known caret when only the caret moved: the text
    // before it is then unchanged, and a move of a few characters looks at only those.
    function caretPosition() {
        return editor.selectionDirection === 'backward' ? editor.selectionStart : editor.selectionEnd;
    }

    function caretLine(text, recount) {
        const caret = caretPosition();
        if (recount || caretOffset > text.length) {
            caretOffset = caret;
            return countLines(text, 0, caret);
        }
        const from = Math.min(caret, caretOffset);
        const to = Math.max(caret, caretOffset);
        const between = countLines(text, from, to) - 1;
        const line = caret >= caretOffset ? currentLine + between : currentLine - between;
        caretOffset = caret;
        return line;
    }

    function update() {
        frameRequested = false;
        if (!countDirty && !caretDirty) return;
        const text = editor.value;
        knownLength = text.length;
        if (countDirty) {
            const count = countLines(text, 0, text.length);
            if (count !== shownCount) showCount(count);
        }
        if (caretDirty || countDirty) showCurrent(caretLine(text, countDirty));
        countDirty = false;
        caretDirty = false;
    }

    // Everything that may have changed is noted now and looked at once, before the next frame.
    function schedule(count, caret) {
        countDirty = countDirty || count;
        caretDirty = caretDirty || caret;
        if (frameRequested) return;
        frameRequested = true;
        requestAnimationFrame(update);
    }

    // Before a single character is deleted at the caret: whether it is a line feed. Not every
    // engine sends `beforeinput` for editing commands, so the change's length is checked too.
    editor.addEventListener('beforeinput', (event) => {
        deletedFeed = null;
        if (editor.selectionStart !== editor.selectionEnd || !DELETE_INPUT.has(event.inputType)) return;
        const at = event.inputType === 'deleteContentBackward' ? editor.selectionStart - 1 : editor.selectionStart;
        deletedFeed = editor.value[at] === '\n';
    });
    // Text typed at the caret (a character, or Enter) moves the caret by its length and adds
    // its line feeds to the count and to the caret's line; a line feed deleted at the caret
    // takes one away. Nothing needs counting. The text's length tells that nothing else went:
    // typed text over a selection, or a block indented by the editor's keys, is longer or
    // shorter than that. Anything else (a word deleted, paste, undo, a whole-text replace) is
    // counted before the next frame.
    editor.addEventListener('input', (event) => {
        const inSync = !countDirty && !caretDirty;
        const feedDeleted = deletedFeed;
        const growth = editor.value.length - knownLength;
        deletedFeed = null;
        knownLength = editor.value.length;
        const data = typeof event.data === 'string' ? event.data : '\n';
        if (inSync && TYPED_INPUT.has(event.inputType) && growth === data.length) {
            caretOffset += data.length;
            const feeds = countLines(data, 0, data.length) - 1;
            if (feeds > 0) {
                showCount(shownCount + feeds);
                showCurrent(currentLine + feeds);
            }
        } else if (inSync && feedDeleted !== null && DELETE_INPUT.has(event.inputType)
                   && (feedDeleted ? growth === -1 : growth < 0)) {
            caretOffset = caretPosition();
            if (feedDeleted) {
                const backward = event.inputType === 'deleteContentBackward';
                showCount(shownCount - 1);
                showCurrent(backward ? currentLine - 1 : currentLine, true);
            }
        } else {
            schedule(true, true);
        }
    });
    editor.addEventListener('scroll', followScroll, { passive: true });
    new ResizeObserver(() => followScroll()).observe(gutter);
    editor.addEventListener('focus', () => schedule(true, true));
    document.addEventListener('click', () => schedule(true, true));
    // Caret moves by key, pointer or script; typing has already followed its own. Only the
    // editor's own selection counts.
    document.addEventListener('selectionchange', () => {
        if (document.activeElement === editor && caretPosition() !== caretOffset) schedule(false, true);
    });
    // A whole-text replace is counted at once, so that marks that follow find their lines.
    editor.addEventListener('text-replaced', () => {
        schedule(true, true);
        update();
    });

    gutter.addEventListener('line-marks', (event) => showMarks(event.detail || []));

    schedule(true, true);
    update();
    followScroll();
})();
