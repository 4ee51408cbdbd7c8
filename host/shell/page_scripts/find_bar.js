// Find, replace and go to line, in a bar at the top of the editor panel.
//
// Ctrl+F opens the find field: typing finds as it goes, every match is marked in the painted
// layer and the field tells "3 of 17" or "No results". Enter or F3 goes to the next match,
// Shift+Enter or Shift+F3 to the previous one, wrapping. Ctrl+H shows the replace field with
// Replace and Replace All (one undo step). Aa toggles matching case. Ctrl+G asks for a line
// number in the bar's place instead. Escape closes the bar and gives the focus back to the
// editor, the current match selected. The studio's Edit menu calls `window.jexFind`.
(function () {
    'use strict';

    const jexEditor = window.jexEditor;
    if (!jexEditor) return;
    const editor = jexEditor.element;

    const NO_RESULTS = 'No results';
    const STYLE = `
.find-bar {
    display: flex;
    flex-direction: column;
    gap: 6px;
    padding: 8px 16px;
    border-bottom: 1px solid var(--border);
    background: var(--panel-bg);
    font-size: 12px;
}
.find-bar[hidden],
.find-bar .find-row[hidden] {
    display: none;
}
.find-bar .find-row {
    display: flex;
    align-items: center;
    gap: 6px;
}
.find-bar input {
    flex: 0 1 260px;
    min-width: 80px;
    padding: 5px 8px;
    border: 1px solid var(--border);
    border-radius: 6px;
    background: var(--bg);
    color: var(--text);
    font: inherit;
    outline: none;
}
.find-bar input:focus {
    border-color: var(--accent);
}
.find-bar input[aria-invalid="true"] {
    border-color: var(--red);
}
.find-bar button {
    padding: 4px 10px;
}
.find-bar button[aria-pressed="true"] {
    border-color: var(--accent);
    color: var(--accent);
}
.find-bar .find-count {
    min-width: 80px;
    color: var(--text-dim);
}
.find-bar .find-count.none {
    color: var(--red);
}
.find-bar .find-close {
    margin-left: auto;
}
`;

    const style = document.createElement('style');
    style.textContent = STYLE;
    document.head.appendChild(style);

    function element(tag, properties, attributes = {}) {
        const made = Object.assign(document.createElement(tag), properties);
        for (const [name, value] of Object.entries(attributes)) made.setAttribute(name, value);
        return made;
    }

    const field = element('input', { type: 'text', className: 'find-field', placeholder: 'Find' },
        { 'aria-label': 'Find', spellcheck: 'false' });
    const count = element('span', { className: 'find-count' }, { 'aria-live': 'polite' });
    const previousButton = element('button', { textContent: '↑', title: 'Previous match (Shift+Enter)' },
        { 'aria-label': 'Previous match' });
    const nextButton = element('button', { textContent: '↓', title: 'Next match (Enter)' },
        { 'aria-label': 'Next match' });
    const caseButton = element('button', { textContent: 'Aa', title: 'Match case' },
        { 'aria-pressed': 'false', 'aria-label': 'Match case' });
    const replaceToggle = element('button', { textContent: '⇄', title: 'Replace (Ctrl+H)' },
        { 'aria-expanded': 'false', 'aria-label': 'Show replace' });
    const closeButton = element('button',
        { className: 'find-close', textContent: '✕', title: 'Close (Escape)' }, { 'aria-label': 'Close' });
    const replaceField = element('input',
        { type: 'text', className: 'replace-field', placeholder: 'Replace' },
        { 'aria-label': 'Replace', spellcheck: 'false' });
    const replaceButton = element('button', { textContent: 'Replace' });
    const replaceAllButton = element('button', { textContent: 'Replace All' });
    const lineField = element('input', { type: 'text', className: 'line-field', placeholder: 'Line number' },
        { 'aria-label': 'Go to line', inputmode: 'numeric' });
    const lineHint = element('span', { className: 'find-count' });

    const findRow = element('div', { className: 'find-row' });
    findRow.append(field, count, previousButton, nextButton, caseButton, replaceToggle, closeButton);
    const replaceRow = element('div', { className: 'find-row replace-row', hidden: true });
    replaceRow.append(replaceField, replaceButton, replaceAllButton);
    const lineRow = element('div', { className: 'find-row line-row', hidden: true });
    lineRow.append(lineField, lineHint);
    const bar = element('div', { className: 'find-bar', hidden: true }, { role: 'search' });
    bar.append(findRow, replaceRow, lineRow);
    jexEditor.body.before(bar);

    // The matches of the query, as offsets { start, end } in order, and the one selected.
    let matches = [];
    let current = -1;
    let matchCase = false;
    // Where finding as one types starts from: the caret when the bar opened.
    let anchor = 0;
    let frameRequested = false;

    const escapeRegExp = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

    function search(text, query) {
        if (!query) return [];
        const pattern = new RegExp(escapeRegExp(query), matchCase ? 'g' : 'gi');
        const found = [];
        for (let match = pattern.exec(text); match; match = pattern.exec(text)) {
            found.push({ start: match.index, end: match.index + match[0].length });
        }
        return found;
    }

    function showMatches() {
        jexEditor.decorate('find', matches.map((match, index) => ({
            start: match.start,
            end: match.end,
            className: index === current ? 'find-match find-current' : 'find-match',
        })));
        count.classList.toggle('none', field.value !== '' && matches.length === 0);
        if (field.value === '') count.textContent = '';
        else if (matches.length === 0) count.textContent = NO_RESULTS;
        else count.textContent = `${current + 1} of ${matches.length}`;
    }

    // The first match at or after `offset`, wrapping to the first.
    function matchFrom(offset) {
        const index = matches.findIndex((match) => match.start >= offset);
        return index === -1 ? (matches.length ? 0 : -1) : index;
    }

    // Selects the current match in the editor and brings it into view; the focus stays.
    function selectCurrent() {
        showMatches();
        const match = matches[current];
        if (!match) return;
        editor.setSelectionRange(match.start, match.end);
        jexEditor.reveal(match.end);
    }

    function refind(from) {
        matches = search(editor.value, field.value);
        current = matchFrom(from);
    }

    // With the bar closed, F3 and Shift+F3 find the last query again from the caret, in the
    // editor, without marks; with nothing asked yet they open the bar.
    function stepClosed(by) {
        matches = search(editor.value, field.value);
        if (matches.length === 0) return;
        if (by > 0) {
            current = matchFrom(editor.selectionEnd);
        } else {
            const before = matches.filter((match) => match.start < editor.selectionStart).length;
            current = (before - 1 + matches.length) % matches.length;
        }
        jexEditor.select(matches[current].start, matches[current].end);
    }

    function step(by) {
        if (!field.value) {
            openFind(false);
            return;
        }
        if (bar.hidden || findRow.hidden) {
            stepClosed(by);
            return;
        }
        if (matches.length === 0) refind(editor.selectionEnd);
        else if (current === -1) current = matchFrom(editor.selectionEnd);
        else current = (current + by + matches.length) % matches.length;
        if (current === -1) {
            showMatches();
            return;
        }
        selectCurrent();
    }

    function showRows(mode) {
        findRow.hidden = mode === 'line';
        replaceRow.hidden = mode !== 'replace';
        lineRow.hidden = mode !== 'line';
        replaceToggle.setAttribute('aria-expanded', String(mode === 'replace'));
        bar.hidden = false;
    }

    function openFind(withReplace) {
        const wasOpen = !bar.hidden && !findRow.hidden;
        showRows(withReplace || (wasOpen && !replaceRow.hidden) ? 'replace' : 'find');
        const { selectionStart, selectionEnd, value } = editor;
        const selected = value.slice(selectionStart, selectionEnd);
        if (selected && !selected.includes('\n')) field.value = selected;
        anchor = selectionStart;
        refind(anchor);
        showMatches();
        const target = withReplace && field.value ? replaceField : field;
        target.focus();
        target.select();
    }

    function openLine() {
        showRows('line');
        jexEditor.decorate('find', []);
        const lines = jexEditor.countLines(editor.value);
        lineField.value = '';
        lineField.removeAttribute('aria-invalid');
        lineHint.textContent = `1 to ${lines}`;
        lineField.focus();
    }

    // Closes the bar; the editor gets the focus with the current match (or the place it had)
    // selected.
    function close() {
        if (bar.hidden) return;
        const { selectionStart, selectionEnd } = editor;
        bar.hidden = true;
        jexEditor.decorate('find', []);
        jexEditor.select(selectionStart, selectionEnd);
    }

    function goToLine() {
        const text = editor.value;
        const lines = jexEditor.countLines(text);
        const line = Number(lineField.value.trim());
        if (!Number.isInteger(line) || line < 1 || line > lines) {
            lineField.setAttribute('aria-invalid', 'true');
            return;
        }
        bar.hidden = true;
        const offset = jexEditor.lineOffset(text, line);
        jexEditor.select(offset, offset, line);
    }

    function replaceOne() {
        const match = matches[current];
        if (!match || editor.selectionStart !== match.start || editor.selectionEnd !== match.end) {
            step(1);
            return;
        }
        const replacement = replaceField.value;
        jexEditor.replaceRange(match.start, match.end, replacement);
        refind(match.start + replacement.length);
        if (current === -1) showMatches();
        else selectCurrent();
    }

    // All matches at once, as one edit from the first to the last: one undo step.
    function replaceAll() {
        if (matches.length === 0) return;
        const text = editor.value;
        const replacement = replaceField.value;
        const from = matches[0].start;
        const to = matches[matches.length - 1].end;
        let replaced = '';
        let at = from;
        for (const match of matches) {
            replaced += text.slice(at, match.start) + replacement;
            at = match.end;
        }
        jexEditor.replaceRange(from, to, replaced);
        refind(from);
        showMatches();
    }

    field.addEventListener('input', () => {
        refind(anchor);
        if (current === -1) showMatches();
        else selectCurrent();
    });
    field.addEventListener('keydown', (event) => {
        if (event.key !== 'Enter' || event.isComposing) return;
        event.preventDefault();
        step(event.shiftKey ? -1 : 1);
    });
    replaceField.addEventListener('keydown', (event) => {
        if (event.key !== 'Enter' || event.isComposing) return;
        event.preventDefault();
        replaceOne();
    });
    lineField.addEventListener('keydown', (event) => {
        if (event.key !== 'Enter' || event.isComposing) return;
        event.preventDefault();
        goToLine();
    });
    lineField.addEventListener('input', () => lineField.removeAttribute('aria-invalid'));
    bar.addEventListener('keydown', (event) => {
        if (event.key !== 'Escape') return;
        event.preventDefault();
        close();
    });
    previousButton.addEventListener('click', () => step(-1));
    nextButton.addEventListener('click', () => step(1));
    caseButton.addEventListener('click', () => {
        matchCase = !matchCase;
        caseButton.setAttribute('aria-pressed', String(matchCase));
        refind(anchor);
        showMatches();
    });
    replaceToggle.addEventListener('click', () => {
        showRows(replaceRow.hidden ? 'replace' : 'find');
    });
    closeButton.addEventListener('click', close);
    replaceButton.addEventListener('click', replaceOne);
    replaceAllButton.addEventListener('click', replaceAll);

    // The text changed under an open bar: the matches are found again, the current one kept
    // as near as it was.
    editor.addEventListener('input', () => {
        if (bar.hidden || findRow.hidden || !field.value || frameRequested) return;
        frameRequested = true;
        requestAnimationFrame(() => {
            frameRequested = false;
            const at = matches[current] ? matches[current].start : editor.selectionStart;
            refind(at);
            showMatches();
        });
    });

    // The keys, where the studio's menu has not taken them already. None of them is one the
    // page or the editor uses.
    const KEYS = {
        'ctrl+f': () => openFind(false),
        'ctrl+h': () => openFind(true),
        'ctrl+g': openLine,
        f3: () => step(1),
        'shift+f3': () => step(-1),
    };
    document.addEventListener('keydown', (event) => {
        if (event.defaultPrevented || event.altKey || event.metaKey) return;
        const name = (event.ctrlKey ? 'ctrl+' : '') + (event.shiftKey ? 'shift+' : '')
            + event.key.toLowerCase();
        const action = KEYS[name];
        if (!action) return;
        event.preventDefault();
        action();
    });

    window.jexFind = Object.freeze({
        find: () => openFind(false),
        replace: () => openFind(true),
        findNext: () => step(1),
        findPrevious: () => step(-1),
        goToLine: openLine,
        close,
    });
})();
