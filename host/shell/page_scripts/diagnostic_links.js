// Compiler locations in a failed encode's log line lead to their place in the editor.
//
// The page prints a failed Encode, Run or Bench as one log line "Error: " + the host's text,
// which for a compile failure holds the compiler's diagnostics, and says so with an
// `action-failure` on that line (detail: the host's text). Every location of the form
// PATH:LINE:COL: or PATH:LINE: whose file is the encoder's scratch copy of the editor text
// becomes a link to that line and column; the line's text stays exactly what the host sent,
// since only text nodes and link elements holding slices of it are built. The numbers of lines
// with errors or warnings are marked in the gutter (line_numbers.js) with their messages, and
// F8 / Shift+F8 step through the locations. They belong to the text they were found in: the
// next action, or a whole-text replace (Load, Clear, a file opened), drops them.
(function () {
    'use strict';

    const jexEditor = window.jexEditor;
    if (!jexEditor) return;
    const editor = jexEditor.element;

    // The encoder compiles a copy of the editor text under this name, in a temporary folder
    // or under a relative name; locations in any other file (headers) are not the editor's.
    // A location starts a line or follows a blank or punctuation; a drive letter may lead a
    // Windows path, whose colon is not taken for a separator. A folder name holds none of the
    // punctuation a location may follow: each try of the pattern then ends at the next such
    // mark, so a long line of code quoted in the diagnostics ("{1,2,3,...}") is read in a time
    // that grows with its length, not with its square.
    const LOCATION = /(?<=^|[\s"'`(\[<>,;=])((?:[A-Za-z]:)?(?:[^\s:"'`<>()\[\],;=]*[\\/])?jex_gui_input\.c):(\d+)(?::(\d+))?:/gm;
    const SEVERITY = /^\s*(fatal error|error|warning|note):\s*(.*)$/;
    // gcc quotes the source below a diagnostic in a numbered margin ("   5 |   x = 1"); its
    // columns are display columns, with tabs advanced to a multiple of 8. Without that margin
    // the compiler is taken to count a tab as one column.
    const GCC_EXCERPT = /^ *\d+ \| /m;
    const GCC_TAB_STOP = 8;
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
        const leadColumns = sentLead.length - (sentLead.lastIndexOf('\n') + 1);
        let start = jexEditor.lineOffset(text, editorLine(line));
        if (start === text.length) return start;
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
        jexEditor.select(offset, offset, editorLine(target.line));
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
        const matches = [...text.matchAll(LOCATION)];
        let done = 0;
        matches.forEach((match, index) => {
            const [whole, , lineText, columnText] = match;
            const line = Number(lineText);
            if (!(line >= 1)) return;
            const column = columnText === undefined ? 1 : Math.max(1, Number(columnText));
            const end = match.index + whole.length - 1; // the closing colon stays text
            if (match.index > done) pieces.push(document.createTextNode(text.slice(done, match.index)));
            const link = makeLink(text.slice(match.index, end));
            pieces.push(link);
            done = end;
            locations.push({ link, line, column, tabStop });

            // The message runs to the end of its line or to the next location.
            let messageEnd = text.indexOf('\n', end + 1);
            if (messageEnd === -1) messageEnd = text.length;
            if (index + 1 < matches.length) messageEnd = Math.min(messageEnd, matches[index + 1].index);
            const severity = SEVERITY.exec(text.slice(end + 1, messageEnd));
            if (!severity || severity[1] === 'note') return;
            const target = editorLine(line);
            const found = byLine.get(target) || { error: false, messages: [] };
            if (severity[1] !== 'warning') found.error = true;
            found.messages.push(severity[1] + ': ' + severity[2].trim());
            byLine.set(target, found);
        });
        if (pieces.length === 0) return;
        if (done < text.length) pieces.push(document.createTextNode(text.slice(done)));
        entry.replaceChildren(...pieces);
        showMarks(byLine);
    }

    // The links stay in the log as text that leads nowhere.
    function forgetFailure() {
        if (locations.length > 0) showMarks(new Map());
        locations = [];
        lastVisited = -1;
    }

    // An action that reads the editor sends its text trimmed: what it trimmed off the start
    // shifts the compiler's lines and first columns.
    function actionStarted() {
        forgetFailure();
        sentLead = /^\s*/.exec(editor.value)[0];
    }

    function step(event) {
        if (event.key !== 'F8' || event.ctrlKey || event.altKey || event.metaKey) return;
        if (locations.length === 0) return;
        event.preventDefault();
        const count = locations.length;
        const from = lastVisited === -1 ? (event.shiftKey ? 0 : -1) : lastVisited;
        visit(((from + (event.shiftKey ? -1 : 1)) % count + count) % count);
    }

    editor.addEventListener('action-start', actionStarted);
    document.addEventListener('action-failure', (event) => linkLocations(event.target));
    editor.addEventListener('text-replaced', forgetFailure);
    document.addEventListener('keydown', step);
})();
