// Compiler locations in a failed encode's log line lead to their place in the editor.
//
// The page prints a failed Encode, Run or Bench as one log line "Error: " + the host's text,
// which for a compile failure holds the compiler's diagnostics. Every location of the form
// PATH:LINE:COL: or PATH:LINE: whose file is the encoder's scratch copy of the editor text
// becomes a link to that line and column; the line's text stays exactly what the host sent,
// since only text nodes and link elements holding slices of it are built. The numbers of lines
// with errors or warnings are marked in the gutter (line_numbers.js) with their messages, and
// F8 / Shift+F8 step through the locations.
(function () {
    'use strict';

    const editor = document.getElementById('code-input');
    const log = document.getElementById('output-content');
    if (!editor || !log) return;

    const FAILURE_PREFIX = 'Error: ';
    // The encoder compiles a copy of the editor text under this name, in a temporary folder
    // or under a relative name; locations in any other file (headers) are not the editor's.
    // A location starts a line or follows a blank or punctuation; a drive letter may lead a
    // Windows path, whose colon is not taken for a separator.
    const LOCATION = /(?<=^|[\s"'`(\[<>,;=])((?:[A-Za-z]:)?(?:[^\s:"'`<>()\[\]]*[\\/])?jex_gui_input\.c):(\d+)(?::(\d+))?:/gm;
    const SEVERITY = /^\s*(fatal error|error|warning|note):\s*(.*)$/;
    // gcc quotes the source below a diagnostic in a numbered margin ("   5 |   x = 1"); its
    // columns are display columns, with tabs advanced to a multiple of 8. Without that margin
    // the compiler is taken to count a tab as one column.
    const GCC_EXCERPT = /^ *\d+ \| /m;
    const GCC_TAB_STOP = 8;
    // Finds where the next location starts, so that a message ends there.
    const NEXT_LOCATION = new RegExp(LOCATION.source, 'm');
    const EDITOR_TAB_SIZE = 4;
    const EDITOR_PADDING = 16;
    const STYLE = `
#output-content a.diagnostic-link {
    color: inherit;
    text-decoration: underline;
    text-underline-offset: 2px;
    cursor: pointer;
}
#output-content a.diagnostic-link:hover,
#output-content a.diagnostic-link:focus-visible {
    color: var(--accent);
    outline: none;
}
`;

    const style = document.createElement('style');
    style.textContent = STYLE;
    document.head.appendChild(style);

    // What the editor held when the current action read it: the page sends the text trimmed,
    // so compiler line 1 is the editor's first non-blank line.
    let sentLead = '';
    // The locations of the failure on show, in log order: { link, line, column }.
    let locations = [];
    let lastVisited = -1;

    // Where compiler line/column `line`:`column` is in the editor text now, as an offset.
    function editorOffset(line, column, tabStop) {
        const text = editor.value;
        const leadLines = sentLead.split('\n').length - 1;
        const leadColumns = sentLead.length - (sentLead.lastIndexOf('\n') + 1);
        let start = 0;
        for (let n = 1; n < line + leadLines; n += 1) {
            const feed = text.indexOf('\n', start);
            if (feed === -1) return text.length;
            start = feed + 1;
        }
        if (line === 1) start += leadColumns;
        let end = text.indexOf('\n', start);
        if (end === -1) end = text.length;
        let at = start;
        let shown = 1;
        while (at < end && shown < column) {
            shown = text[at] === '\t' ? Math.floor((shown - 1) / tabStop + 1) * tabStop + 1 : shown + 1;
            at += 1;
        }
        return at;
    }

    function editorLine(line) {
        return line + sentLead.split('\n').length - 1;
    }

    // Caret to the location, its line and column brought into view, focus to the editor.
    function visit(index) {
        const target = locations[index];
        if (!target) return;
        lastVisited = index;
        const offset = editorOffset(target.line, target.column, target.tabStop);
        editor.focus();
        editor.setSelectionRange(offset, offset);

        const lineHeight = parseFloat(getComputedStyle(editor).lineHeight);
        const top = (editorLine(target.line) - 1) * lineHeight;
        const height = editor.clientHeight - 2 * EDITOR_PADDING;
        if (top < editor.scrollTop || top + lineHeight > editor.scrollTop + height) {
            editor.scrollTop = Math.max(0, top - (height - lineHeight) / 2);
        }
        const text = editor.value;
        let column = 0;
        for (let at = text.lastIndexOf('\n', offset - 1) + 1; at < offset; at += 1) {
            column = text[at] === '\t' ? (Math.floor(column / EDITOR_TAB_SIZE) + 1) * EDITOR_TAB_SIZE : column + 1;
        }
        const left = column * characterWidth();
        const width = editor.clientWidth - 2 * EDITOR_PADDING;
        if (left < editor.scrollLeft || left > editor.scrollLeft + width) {
            editor.scrollLeft = Math.max(0, left - width / 2);
        }
    }

    let measuredWidth = 0;
    // The editor's font is monospaced: one character's advance, measured once.
    function characterWidth() {
        if (measuredWidth) return measuredWidth;
        const probe = document.createElement('span');
        probe.style.cssText = 'position:absolute;visibility:hidden;white-space:pre';
        probe.style.font = getComputedStyle(editor).font;
        probe.textContent = '0'.repeat(100);
        document.body.appendChild(probe);
        measuredWidth = probe.getBoundingClientRect().width / 100;
        probe.remove();
        return measuredWidth;
    }

    // Errors win over warnings; the title lists every message of the line.
    function showMarks(byLine) {
        const list = [...byLine].map(([line, found]) => ({
            line, kind: found.error ? 'error' : 'warning', title: found.messages.join('\n'),
        }));
        document.querySelector('.line-numbers')?.dispatchEvent(new CustomEvent('line-marks', { detail: list }));
    }

    function activate(event) {
        const index = locations.findIndex((location) => location.link === event.currentTarget);
        if (event.type === 'keydown' && event.key !== 'Enter') return;
        event.preventDefault();
        visit(index);
    }

    function makeLink(text) {
        const link = document.createElement('a');
        link.className = 'diagnostic-link';
        link.tabIndex = 0;
        link.setAttribute('role', 'link');
        link.textContent = text;
        link.addEventListener('click', activate);
        link.addEventListener('keydown', activate);
        return link;
    }

    // Rebuilds the failure line as text and links; its text content stays the same.
    function linkLocations(entry) {
        const text = entry.textContent;
        const tabStop = GCC_EXCERPT.test(text) ? GCC_TAB_STOP : 1;
        const pieces = [];
        const byLine = new Map();
        let done = 0;
        for (const match of text.matchAll(LOCATION)) {
            const [whole, , lineText, columnText] = match;
            const line = Number(lineText);
            if (!(line >= 1)) continue;
            const column = columnText === undefined ? 1 : Math.max(1, Number(columnText));
            const end = match.index + whole.length - 1; // the closing colon stays text
            if (match.index > done) pieces.push(document.createTextNode(text.slice(done, match.index)));
            const link = makeLink(text.slice(match.index, end));
            pieces.push(link);
            done = end;
            locations.push({ link, line, column, tabStop });

            const restOfLine = text.slice(end + 1).split('\n', 1)[0];
            const next = restOfLine.search(NEXT_LOCATION);
            const severity = SEVERITY.exec(next === -1 ? restOfLine : restOfLine.slice(0, next));
            if (!severity || severity[1] === 'note') continue;
            const target = editorLine(line);
            const found = byLine.get(target) || { error: false, messages: [] };
            if (severity[1] !== 'warning') found.error = true;
            found.messages.push(severity[1] + ': ' + severity[2].trim());
            byLine.set(target, found);
        }
        if (pieces.length === 0) return;
        if (done < text.length) pieces.push(document.createTextNode(text.slice(done)));
        entry.replaceChildren(...pieces);
        showMarks(byLine);
    }

    function forgetFailure() {
        if (locations.length > 0) showMarks(new Map());
        locations = [];
        lastVisited = -1;
    }

    // Each action starts by emptying the log and writing its first line; a failed encode then
    // writes one "Error: " line.
    function logChanged(records) {
        for (const record of records) {
            for (const added of record.addedNodes) {
                if (added === log.firstChild) {
                    forgetFailure();
                    sentLead = /^\s*/.exec(editor.value)[0];
                }
                if (added.nodeType === Node.ELEMENT_NODE && added.classList.contains('error')
                    && added.textContent.startsWith(FAILURE_PREFIX)) {
                    linkLocations(added);
                }
            }
        }
        if (log.firstChild === null) forgetFailure();
    }

    function step(event) {
        if (event.key !== 'F8' || event.ctrlKey || event.altKey || event.metaKey) return;
        if (locations.length === 0) return;
        event.preventDefault();
        const count = locations.length;
        const from = lastVisited === -1 ? (event.shiftKey ? 0 : -1) : lastVisited;
        visit(((from + (event.shiftKey ? -1 : 1)) % count + count) % count);
    }

    new MutationObserver(logChanged).observe(log, { childList: true });
    document.addEventListener('keydown', step);
})();
