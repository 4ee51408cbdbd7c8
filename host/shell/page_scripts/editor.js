// The editor layer around the page's text area. The text area (#code-input) stays the one
// editing surface: caret, selection, input methods, undo and accessibility are the engine's, and
// its value is the text every action reads. This script owns what the shell adds to it and the
// other shell scripts build on, as `window.jexEditor` in the shell's script world:
//
// - the layout: the text area moves into `.editor-body` (a row the gutter joins) inside
//   `.editor-surface` (where painted layers lie under the text area); long lines do not wrap;
// - its geometry (padding, line pitch, character width), measured once here;
// - lines: counting, the offset of a line, the lines in view, bringing an offset into view;
// - edits: every change the shell makes goes through the page's own replace (main.js), asked
//   for with an `edit-request`, so there is one copy of it; it is one undo step and fires `input`,
//   and a whole-text replace fires `text-replaced` after it;
// - decorations: named lists of ranges that the painted layer shows (find matches, brackets);
// - the caret and scroll position survive the focus leaving the editor and coming back by key.
//
// The page itself announces what it does on the editor: `input` for every change of the text,
// `text-replaced` after Load, Clear or a restore replaced it whole, `action-start` (detail: the
// text sent) when an action reads it, and `action-failure` (detail: the host's text) on the log
// line of a failure.
(function () {
    'use strict';

    const editor = document.getElementById('code-input');
    if (!editor) return;

    const RULER_LINES = 100;
    const STYLE = `
.editor-body {
    display: flex;
    flex: 1;
    min-height: 0;
}
.editor-surface {
    position: relative;
    display: flex;
    flex: 1;
    min-width: 0;
    background: var(--bg);
}
.editor-surface > textarea#code-input {
    position: relative;
    z-index: 1;
    min-width: 0;
    white-space: pre;
    overflow-wrap: normal;
}
`;

    const style = document.createElement('style');
    style.textContent = STYLE;
    document.head.appendChild(style);

    // The text area keeps its id, value and listeners when it moves.
    const body = document.createElement('div');
    body.className = 'editor-body';
    const surface = document.createElement('div');
    surface.className = 'editor-surface';
    editor.before(body);
    body.append(surface);
    surface.append(editor);

    // ---------------------------------------------------------------------------------------
    // Geometry

    let measured = null;

    // The layout's own distance between lines is the style's line height rounded to the layout
    // unit, which a computed position must match or drift by a pixel every few hundred lines:
    // a run of lines in the editor's font lies at that distance, so its height tells it exactly.
    function geometry() {
        if (measured && measured.pitch) return measured;
        const computed = getComputedStyle(editor);
        const ruler = document.createElement('div');
        ruler.style.cssText = 'position:absolute;visibility:hidden;white-space:pre;top:0;left:0';
        for (const property of ['fontFamily', 'fontSize', 'lineHeight', 'fontWeight', 'tabSize']) {
            ruler.style[property] = computed[property];
        }
        ruler.textContent = '0\n'.repeat(RULER_LINES - 1) + '0'.repeat(RULER_LINES);
        surface.appendChild(ruler);
        const height = ruler.getBoundingClientRect().height;
        const line = document.createElement('span');
        line.textContent = '0'.repeat(RULER_LINES);
        ruler.replaceChildren(line);
        const width = line.getBoundingClientRect().width;
        ruler.remove();
        measured = {
            paddingTop: parseFloat(computed.paddingTop) || 0,
            paddingLeft: parseFloat(computed.paddingLeft) || 0,
            pitch: height / RULER_LINES,
            characterWidth: width / RULER_LINES,
            tabSize: parseInt(computed.tabSize, 10) || 8,
            font: {
                fontFamily: computed.fontFamily,
                fontSize: computed.fontSize,
                lineHeight: computed.lineHeight,
                fontWeight: computed.fontWeight,
                tabSize: computed.tabSize,
            },
        };
        return measured;
    }

    // Where line `line` (from 1) is drawn now, relative to the text area's top edge.
    function lineTop(line) {
        const { paddingTop, pitch } = geometry();
        return paddingTop + (line - 1) * pitch - editor.scrollTop;
    }

    // The lines at least partly in view, first to last (last may pass the text's end).
    function linesInView() {
        const { paddingTop, pitch } = geometry();
        if (!pitch) return { first: 1, last: 0 };
        const first = Math.max(1, Math.floor((editor.scrollTop - paddingTop) / pitch) + 1);
        const last = Math.ceil((editor.scrollTop + editor.clientHeight - paddingTop) / pitch);
        return { first, last };
    }

    // ---------------------------------------------------------------------------------------
    // Lines

    // 1 + the line feeds in text[from, end).
    function countLines(text, from = 0, end = text.length) {
        let count = 1;
        let at = text.indexOf('\n', from);
        while (at !== -1 && at < end) {
            count += 1;
            at = text.indexOf('\n', at + 1);
        }
        return count;
    }

    // The offset where line `line` (from 1) starts; the text's length past its last line.
    function lineOffset(text, line) {
        let start = 0;
        for (let n = 1; n < line; n += 1) {
            const feed = text.indexOf('\n', start);
            if (feed === -1) return text.length;
            start = feed + 1;
        }
        return start;
    }

    const lineStartOf = (text, offset) => text.lastIndexOf('\n', offset - 1) + 1;

    // The column (from 0) at which `offset` is drawn, tabs advanced to the editor's tab stops.
    function displayColumn(text, offset) {
        const { tabSize } = geometry();
        let column = 0;
        for (let at = lineStartOf(text, offset); at < offset; at += 1) {
            column = text.charCodeAt(at) === 9 ? (Math.floor(column / tabSize) + 1) * tabSize : column + 1;
        }
        return column;
    }

    // Scrolls so that `offset` is in view, its line near the middle when it was out of view.
    function reveal(offset, line) {
        const text = editor.value;
        const { paddingTop, paddingLeft, pitch, characterWidth } = geometry();
        const lineNumber = line || countLines(text, 0, offset);
        const top = (lineNumber - 1) * pitch;
        const height = editor.clientHeight - 2 * paddingTop;
        if (top < editor.scrollTop || top + pitch > editor.scrollTop + height) {
            editor.scrollTop = Math.max(0, top - (height - pitch) / 2);
        }
        const left = displayColumn(text, offset) * characterWidth;
        const width = editor.clientWidth - 2 * paddingLeft;
        if (left < editor.scrollLeft || left > editor.scrollLeft + width) {
            editor.scrollLeft = Math.max(0, left - width / 2);
        }
    }

    // Focus to the editor, [start, end) selected and brought into view: a place of its own,
    // so the one the editor had before the focus left is not put back.
    function select(start, end = start, line = 0) {
        left = null;
        editor.focus();
        editor.setSelectionRange(start, end);
        reveal(end, line);
    }

    // ---------------------------------------------------------------------------------------
    // Edits: through the page's one replace, so that it is one undo step and fires `input`.

    function requestEdit(request) {
        editor.dispatchEvent(new CustomEvent('edit-request', { detail: JSON.stringify(request) }));
    }

    // The engine's editing commands act where the focus is: the editor has it for the edit,
    // and whatever had it before (a button of the find bar) gets it back.
    function replaceRange(start, end, text) {
        const focused = document.activeElement;
        if (focused !== editor) editor.focus();
        requestEdit({ start, end, text });
        if (focused !== editor && focused instanceof HTMLElement) focused.focus();
    }

    // A whole-text change the shell makes (a recovery copy put back, a file opened) is one step
    // that Undo reverts, like Clear and Load; the caret goes to the start.
    function replaceText(text) {
        editor.focus();
        requestEdit({ text });
        editor.setSelectionRange(0, 0);
        editor.scrollTop = 0;
        editor.scrollLeft = 0;
    }

    // ---------------------------------------------------------------------------------------
    // Decorations: name -> ranges { start, end, className } sorted by start, not overlapping.

    const decorations = new Map();

    function decorate(name, ranges) {
        if (ranges.length === 0 && !decorations.has(name)) return;
        if (ranges.length === 0) decorations.delete(name);
        else decorations.set(name, ranges);
        editor.dispatchEvent(new Event('decorations-changed'));
    }

    // The decorations that meet [from, to), each list found by bisection.
    function decorationsIn(from, to) {
        const found = [];
        for (const ranges of decorations.values()) {
            let low = 0;
            let high = ranges.length;
            while (low < high) {
                const middle = (low + high) >> 1;
                if (ranges[middle].end <= from) low = middle + 1;
                else high = middle;
            }
            for (let i = low; i < ranges.length && ranges[i].start < to; i += 1) found.push(ranges[i]);
        }
        return found;
    }

    // ---------------------------------------------------------------------------------------
    // The focus's round trip: WebKit puts the caret at the start and scrolls to the top when
    // the focus comes back to a text area by key. The place it left is put back, unless the
    // focus came with a click (which places the caret itself) or the text changed meanwhile.

    let left = null;
    let pointerFocus = false;

    editor.addEventListener('pointerdown', () => {
        pointerFocus = true;
    });
    editor.addEventListener('blur', () => {
        pointerFocus = false;
        left = {
            start: editor.selectionStart,
            end: editor.selectionEnd,
            direction: editor.selectionDirection,
            top: editor.scrollTop,
            left: editor.scrollLeft,
            value: editor.value,
        };
    });
    editor.addEventListener('focus', () => {
        const place = left;
        left = null;
        if (pointerFocus || !place) return;
        // After the engine's own placement, which follows the focus event.
        requestAnimationFrame(() => {
            if (document.activeElement !== editor || editor.value !== place.value) return;
            if (editor.selectionStart !== 0 || editor.selectionEnd !== 0) return;
            editor.setSelectionRange(place.start, place.end, place.direction);
            editor.scrollTop = place.top;
            editor.scrollLeft = place.left;
        });
    });
    editor.addEventListener('text-replaced', () => {
        left = null;
    });

    window.jexEditor = Object.freeze({
        element: editor,
        surface,
        body,
        geometry,
        lineTop,
        linesInView,
        countLines,
        lineOffset,
        displayColumn,
        reveal,
        select,
        replaceRange,
        replaceText,
        decorate,
        decorationsIn,
    });
})();
