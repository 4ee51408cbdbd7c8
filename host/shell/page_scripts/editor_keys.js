// The editor's keys for writing code: Tab and Shift+Tab indent and unindent, Enter keeps the
// indentation (one level more after "{"), and "}" typed at the start of an indented line takes
// one level off. Escape followed by Tab moves the focus on, so keyboard users can still leave.
//
// Every change goes through the engine's editing commands on a selection: it is then one step on
// the editor's undo stack and fires `input` like typing does, which assigning the value would not.
(function () {
    'use strict';

    const INDENT = '    ';
    const editor = document.getElementById('code-input');
    if (!editor) return;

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

    // The engine's insertText command is exact but slow on many lines: its time grows with the
    // square of the line count (indenting 400 lines would take over a second). Up to this many
    // line breaks it is quick enough; beyond, the text goes in as escaped markup, which a text
    // area takes as plain text in a time that grows with the length only. The page's script
    // inserts the same way for Load and Clear; it cannot see this one.
    const QUICK_INSERT_MAX_BREAKS = 20;

    const escapeMarkup = (text) =>
        text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

    // The editing commands that put `text` in place of the selection, in the order to try.
    function insertCommands(text) {
        if (text === '') return [['delete']];  // the engine inserts no empty text
        const exact = ['insertText', text];
        if (text.split('\n').length - 1 <= QUICK_INSERT_MAX_BREAKS) return [exact];
        // WebKit drops a final line feed of inserted markup and Chromium keeps it.
        const markup = escapeMarkup(text);
        const withFinalBreak = text.endsWith('\n') ? [['insertHTML', markup + '\n']] : [];
        return [...withFinalBreak, ['insertHTML', markup], exact];
    }

    // Replaces [start, end) with `text` as one step of the undo stack. An attempt that does not
    // give exactly the expected text is undone before the next; when none does, the value is set.
    function replaceRange(start, end, text) {
        const value = editor.value;
        const expected = value.slice(0, start) + text + value.slice(end);
        for (const [command, argument] of insertCommands(text)) {
            editor.setSelectionRange(start, end);
            if (document.execCommand(command, false, argument) && editor.value === expected) return;
            if (editor.value !== value) document.execCommand('undo');
            if (editor.value !== value) break;
        }
        editor.value = expected;
        editor.dispatchEvent(new Event('input', { bubbles: true }));
    }

    function apply(change) {
        replaceRange(change.start, change.end, change.text);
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

    // For the other shell scripts, which share this script world: a whole-text change the shell
    // makes (a recovery copy put back) is one step that Undo reverts, like Clear and Load.
    window.jexEditor = Object.freeze({
        replaceText(text) {
            editor.focus();
            replaceRange(0, editor.value.length, text);
            editor.setSelectionRange(0, 0);
        },
    });
})();
