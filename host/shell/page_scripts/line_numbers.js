// Line numbers beside the editor.
//
// A gutter left of the text area shows one number per line, in the editor's font and line
// height, and follows the text area's vertical scroll. The number of the line that holds the
// caret is highlighted. Other shell scripts mark numbers through the gutter's line elements:
// `.line-numbers-lines` holds one element per line, the first for line 1.
//
// Typing must stay cheap in long sources, so the lines are counted only when the text may have
// gained or lost a line feed, and the numbers change only when the count changed, by adding or
// removing elements at the end.
(function () {
    'use strict';

    const editor = document.getElementById('code-input');
    const log = document.getElementById('output-content');
    if (!editor || !log) return;

    // The gutter copies the editor's font, size, line height and top padding so that each
    // number sits on its line. The editor stops wrapping long lines: a wrapped line would take
    // several rows beside a single number, so long lines scroll sideways instead.
    const STYLE = `
.editor-body {
    display: flex;
    flex: 1;
    min-height: 0;
}
.editor-body > textarea#code-input {
    min-width: 0;
    white-space: pre;
    overflow-wrap: normal;
}
.line-numbers {
    flex: none;
    overflow: hidden;
    contain: strict;
    background: var(--bg);
    border-right: 1px solid var(--border);
    color: var(--text-dim);
    font-family: "SF Mono", "Fira Code", "Consolas", monospace;
    font-size: 13px;
    line-height: 1.6;
    text-align: right;
    user-select: none;
    -webkit-user-select: none;
}
.line-numbers-lines {
    padding: 16px 10px 16px 12px;
    will-change: transform;
}
.line-numbers-lines > .current {
    color: var(--text);
}
.line-numbers-lines > .mark-warning {
    color: var(--yellow);
    font-weight: 700;
    cursor: help;
}
.line-numbers-lines > .mark-error {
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

    // The text area moves into a row with the gutter; it keeps its id, value and listeners.
    const body = document.createElement('div');
    body.className = 'editor-body';
    editor.before(body);
    body.append(gutter, editor);

    let shownCount = 0;
    let shownDigits = 0;
    let currentLine = 0;
    let caretOffset = 0;
    let countDirty = true;
    let caretDirty = true;
    let frameRequested = false;
    // Set by `beforeinput`: whether the text about to change had a selection, which a typed
    // character replaces together with any line feeds in it.
    let replacedSelection = false;

    // 1 + the line feeds in text[from, end).
    function countLines(text, from, end) {
        let count = 1;
        let at = text.indexOf('\n', from);
        while (at !== -1 && at < end) {
            count += 1;
            at = text.indexOf('\n', at + 1);
        }
        return count;
    }

    // Adds or removes numbers at the end only; the others never change.
    function showCount(count) {
        if (count > shownCount) {
            const more = document.createDocumentFragment();
            for (let n = shownCount + 1; n <= count; n += 1) {
                const number = document.createElement('div');
                number.textContent = String(n);
                more.appendChild(number);
            }
            lines.appendChild(more);
        } else {
            while (lines.childElementCount > count) lines.lastElementChild.remove();
        }
        shownCount = count;
        const digits = Math.max(2, String(count).length);
        if (digits !== shownDigits) {
            shownDigits = digits;
            gutter.style.width = `calc(${digits}ch + 23px)`;
        }
    }

    function showCurrent(line) {
        if (line === currentLine && lines.children[line - 1]?.classList.contains('current')) return;
        lines.children[currentLine - 1]?.classList.remove('current');
        lines.children[line - 1]?.classList.add('current');
        currentLine = line;
    }

    function followScroll() {
        lines.style.transform = `translateY(${-editor.scrollTop}px)`;
    }

    // The caret's line, counted from the last known caret when only the caret moved: the text
    // before it is then unchanged, and a move of a few characters looks at only those.
    function caretLine(text, recount) {
        const caret = editor.selectionDirection === 'backward'
            ? editor.selectionStart : editor.selectionEnd;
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
        if (countDirty) {
            const count = countLines(text, 0, text.length);
            if (count !== shownCount) showCount(count);
        }
        if (caretDirty || countDirty) showCurrent(caretLine(text, countDirty));
        countDirty = false;
        caretDirty = false;
        followScroll();
    }

    // Everything that may have changed is noted now and looked at once, before the next frame.
    function schedule(count, caret) {
        countDirty = countDirty || count;
        caretDirty = caretDirty || caret;
        if (frameRequested) return;
        frameRequested = true;
        requestAnimationFrame(update);
    }

    editor.addEventListener('beforeinput', () => {
        replacedSelection = editor.selectionStart !== editor.selectionEnd;
    });
    // A character typed at the caret keeps both the count and the caret's line.
    editor.addEventListener('input', (event) => {
        const typedInLine = event.inputType === 'insertText' && !replacedSelection
            && typeof event.data === 'string' && !event.data.includes('\n');
        replacedSelection = false;
        if (!typedInLine) schedule(true, true);
    });
    editor.addEventListener('scroll', followScroll, { passive: true });
    editor.addEventListener('focus', () => schedule(true, true));
    document.addEventListener('click', () => schedule(true, true));
    // Caret moves by key, pointer or script. Only the editor's own selection counts.
    document.addEventListener('selectionchange', () => {
        if (document.activeElement === editor) schedule(false, true);
    });
    // Load and Clear replace the text by assignment, which fires no input event. Clear follows a
    // click (and may leave an empty log as it was); Load writes to the log, as does every action
    // that reads the editor. For the log the numbers are
    // brought up to date at once, so that marks for a failure just logged find their lines.
    new MutationObserver(() => {
        schedule(true, true);
        update();
    }).observe(log, { childList: true });

    schedule(true, true);
    update();
})();
