// The editor's keys for writing code: Tab and Shift+Tab indent and unindent, Enter keeps the
// indentation (one level more after "{"), and "}" typed at the start of an indented line takes
// one level off. Escape followed by Tab moves the focus on, so keyboard users can still leave; a
// click in the editor ends that.
//
// Every change goes through the page's one replace (jexEditor.replaceRange): it is then one step
// on the editor's undo stack and fires `input` like typing does.
(function () {
    'use strict';

    const INDENT = '    ';
    const jexEditor = window.jexEditor;
    if (!jexEditor) return;
    const editor = jexEditor.element;

    // ---------------------------------------------------------------------------------------
    // The text operations. Each takes the text and the selection and gives the change to make,
    // { start, end, text, selectionStart, selectionEnd }: replace [start, end) with text, then
    // select; or null when the key should do what it always does.

    const lineStart = (text, position) => text.lastIndexOf('\n', position - 1) + 1;

    function lineEnd(text, position) {
        const end = text.indexOf('\n', position);
        return end < 0 ? text.length : end;
    }

    // The whole lines the selection touches. A selection that ends at the start of a line
    // (whole lines picked with Shift+Down) does not take that line in.
    function selectedLines(text, start, end) {
        const first = lineStart(text, start);
        const last = end > start && lineStart(text, end) === end ? end - 1 : end;
        const blockEnd = lineEnd(text, last);
        return { first, blockEnd, lines: text.slice(first, blockEnd).split('\n') };
    }

    // Tab: four blanks at the caret, or four more at the start of every selected line that is
    // not empty.
    function indent(text, start, end) {
        if (start === end) {
            const caret = start + INDENT.length;
            return { start, end, text: INDENT, selectionStart: caret, selectionEnd: caret };
        }
        const { first, blockEnd, lines } = selectedLines(text, start, end);
        const indented = [];
        let position = first;
        for (const line of lines) {
            if (line !== '' || lines.length === 1) indented.push(position);
            position += line.length + 1;
        }
        // A selection bound moves with the text after it; one at a line start stays there, so
        // the selection takes the new indentation in.
        const moved = (bound) => bound + INDENT.length * indented.filter((at) => at < bound).length;
        return {
            start: first,
            end: blockEnd,
            text: lines.map((line) => (line !== '' || lines.length === 1 ? INDENT + line : line))
                .join('\n'),
            selectionStart: moved(start),
            selectionEnd: moved(end),
        };
    }

    // Shift+Tab: up to four leading blanks off the caret's line or every selected line.
    function outdent(text, start, end) {
        const { first, blockEnd, lines } = selectedLines(text, start, end);
        const removals = [];  // [line start, blanks removed]
        let position = first;
        for (const line of lines) {
            let blanks = 0;
            while (blanks < INDENT.length && line[blanks] === ' ') blanks++;
            removals.push([position, blanks]);
            position += line.length + 1;
        }
        if (removals.every(([, blanks]) => blanks === 0)) return null;
        // A bound inside removed blanks lands at its line's start.
        const moved = (bound) => {
            let shift = 0;
            for (const [at, blanks] of removals) {
                if (bound >= at + blanks) shift += blanks;
                else if (bound > at) shift += bound - at;
            }
            return bound - shift;
        };
        return {
            start: first,
            end: blockEnd,
            text: lines.map((line, i) => line.slice(removals[i][1])).join('\n'),
            selectionStart: moved(start),
            selectionEnd: moved(end),
        };
    }

    // Enter: the new line starts with the indentation of the text before the caret, one level
    // more when that text ends in "{".
    function newline(text, start, end) {
        const before = text.slice(lineStart(text, start), start);
        let indentation = /^[ \t]*/.exec(before)[0];
        if (before.trimEnd().endsWith('{')) indentation += INDENT;
        const inserted = '\n' + indentation;
        const caret = start + inserted.length;
        return { start, end, text: inserted, selectionStart: caret, selectionEnd: caret };
    }

    // "}" as the first character of an indented line: the brace goes one level further left.
    function closingBrace(text, start, end) {
        if (start !== end) return null;
        const from = lineStart(text, start);
        if (!/^ +$/.test(text.slice(from, start))) return null;
        const removed = Math.min(INDENT.length, start - from);
        const caret = start - removed + 1;
        return {
            start: start - removed, end, text: '}', selectionStart: caret, selectionEnd: caret,
        };
    }

    // ---------------------------------------------------------------------------------------
    // Applying a change

    function apply(change) {
        jexEditor.replaceRange(change.start, change.end, change.text);
        editor.setSelectionRange(change.selectionStart, change.selectionEnd);
    }

    // ---------------------------------------------------------------------------------------
    // Keys

    const MODIFIER_KEYS = new Set(['Shift', 'Control', 'Alt', 'Meta', 'AltGraph']);

    // WebKitGTK calls Shift+Tab (ISO_Left_Tab in X keymaps) "Unidentified"; its key code is still
    // that of Tab, and the engine moves the focus by that code.
    const TAB_KEY_CODE = 9;
    const isTab = (event) => event.key === 'Tab' || event.keyCode === TAB_KEY_CODE;

    // Set by Escape: the next key, if it is Tab, moves the focus as it does everywhere else.
    let tabMovesFocus = false;

    editor.addEventListener('keydown', (event) => {
        // Input methods compose text with key presses of their own, and a key another listener
        // took is not this one's. Modifiers alone change nothing, not even the way out.
        if (event.defaultPrevented || event.isComposing || MODIFIER_KEYS.has(event.key)) return;
        if (event.key === 'Escape') {
            tabMovesFocus = true;
            return;
        }
        const leaving = tabMovesFocus;
        tabMovesFocus = false;
        // Keys with Ctrl (the page's Ctrl+Enter and Ctrl+R among them) are not editing keys.
        if (event.ctrlKey || event.metaKey || event.altKey) return;

        const { value, selectionStart, selectionEnd } = editor;
        let change;
        if (isTab(event)) {
            if (leaving) return;
            // Tab stays in the editor even when there is nothing to unindent.
            event.preventDefault();
            change = (event.shiftKey ? outdent : indent)(value, selectionStart, selectionEnd);
        } else if (event.key === 'Enter') {
            change = newline(value, selectionStart, selectionEnd);
        } else if (event.key === '}') {
            change = closingBrace(value, selectionStart, selectionEnd);
        }
        if (!change) return;
        event.preventDefault();
        apply(change);
    });

    editor.addEventListener('blur', () => {
        tabMovesFocus = false;
    });
    editor.addEventListener('pointerdown', () => {
        tabMovesFocus = false;
    });
})();
