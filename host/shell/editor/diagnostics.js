// The encoder's locations: links in the log, diagnostics in the editor.
//
// The page prints a failed Encode, Run or Bench as one log line "Error: " + the host's text and
// says so with an `action-failure` on that line (detail: the host's text). Every location of the
// form PATH:LINE:COL: or PATH:LINE: whose file is the encoder's copy of the editor text becomes a
// link to that place (the line's text stays exactly what the host sent: only text nodes and links
// holding slices of it are built), and each error or warning becomes a diagnostic in the editor:
// a mark in the gutter, the place underlined, the message on hover, F8 / Shift+F8 to step
// through them. They belong to the text they were found in: the next action (`action-start` on
// the text area) or a whole-text replace (`text-replaced`) drops them. A successful encode's
// warnings come the same way, on their own log line with an `action-warnings`.
import {setDiagnostics} from '@codemirror/lint';
import {EditorView} from '@codemirror/view';

// The encoder compiles a copy of the editor text under the host's scratch file name (the bundle
// is built with it: editor/bundle.sh), in a temporary folder or under a relative name; locations
// in any other file (headers) are not the editor's. A location starts a line or follows a blank or
// punctuation; a drive letter may lead a Windows path, whose colon is not taken for a separator. A
// folder name holds none of the punctuation a location may follow, so a long quoted line of code
// is read in a time that grows with its length, not its square.
const SCRATCH_FILE = SCRATCH_FILE_NAME.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const LOCATION = new RegExp(
    '(?<=^|[\\s"\'`(\\[<>,;=])((?:[A-Za-z]:)?(?:[^\\s:"\'`<>()\\[\\],;=]*[\\\\/])?' + SCRATCH_FILE +
        '):(\\d+)(?::(\\d+))?:',
    'gm');
const SEVERITY = /^\s*(fatal error|error|warning|note):\s*(.*)$/;
// gcc quotes the source below a diagnostic in a numbered margin ("   5 |   x = 1"); its columns
// are display columns, with tabs advanced to a multiple of 8. Without that margin the compiler is
// taken to count a tab as one column.
const GCC_EXCERPT = /^ *\d+ \| /m;
const GCC_TAB_STOP = 8;

// The scratch copy's path where no line follows it ("…/jex_gui_input.c: In function"), read as
// the document's name.
const SCRATCH_PATH = new RegExp(
    '(?<=^|[\\s"\'`(\\[<>,;=])(?:[A-Za-z]:)?(?:[^\\s:"\'`<>()\\[\\],;=]*[\\\\/])?' + SCRATCH_FILE +
        '(?=:)',
    'gm');

function shownText(text, sourceName) {
    return document.createTextNode(sourceName ? text.replace(SCRATCH_PATH, sourceName) : text);
}

export function followDiagnostics(view, textArea) {
    // What the text held before its first non-blank character when the current action read it:
    // the page sends the text trimmed, so compiler line 1 is the editor's first non-blank line.
    let sentLead = '';
    let locations = [];

    const editorLine = (line) => line + sentLead.split('\n').length - 1;

    // Where compiler `line`:`column` is in the text now.
    function editorOffset(location) {
        const {doc} = view.state;
        const number = editorLine(location.line);
        if (number > doc.lines)
            return doc.length;
        const line = doc.line(number);
        let at = line.from;
        if (location.line === 1)
            at = Math.min(line.to, at + sentLead.length - (sentLead.lastIndexOf('\n') + 1));
        let shown = 1;
        while (at < line.to && shown < location.column) {
            shown = doc.sliceString(at, at + 1) === '\t' ?
                Math.floor((shown - 1) / location.tabStop + 1) * location.tabStop + 1 :
                shown + 1;
            at += 1;
        }
        return at;
    }

    function visit(location) {
        if (!locations.includes(location))
            return;
        const at = editorOffset(location);
        view.dispatch({
            selection: {anchor: at},
            effects: EditorView.scrollIntoView(at, {y: 'center'}),
            userEvent: 'select'
        });
        view.focus();
    }

    // The word at the location, or the character there, is underlined.
    function diagnosticAt(location) {
        const from = editorOffset(location);
        const line = view.state.doc.lineAt(from);
        const word = view.state.wordAt(from);
        const to = word && word.from === from ? word.to : Math.min(from + 1, line.to);
        return {
            from,
            to: Math.max(from, to),
            severity: location.severity,
            message: location.message,
            source: 'jex'
        };
    }

    function makeLink(text, location) {
        const link = document.createElement('a');
        link.className = 'diagnostic-link';
        link.tabIndex = 0;
        link.setAttribute('role', 'link');
        link.textContent = text;
        link.addEventListener('click', (event) => {
            event.preventDefault();
            visit(location);
        });
        link.addEventListener('keydown', (event) => {
            if (event.key !== 'Enter')
                return;
            event.preventDefault();
            visit(location);
        });
        return link;
    }

    // Rebuilds the failure or warnings line as text and links; its text content stays the same,
    // except that with a document (`data-source-name` on the line) the scratch copy's path reads
    // as the document's name.
    function linkLocations(entry) {
        const text = entry.textContent;
        const sourceName = entry.dataset.sourceName || '';
        const tabStop = GCC_EXCERPT.test(text) ? GCC_TAB_STOP : 1;
        const pieces = [];
        const matches = [...text.matchAll(LOCATION)];
        let done = 0;
        matches.forEach((match, index) => {
            const [whole, , lineText, columnText] = match;
            const line = Number(lineText);
            if (!(line >= 1))
                return;
            const column = columnText === undefined ? 1 : Math.max(1, Number(columnText));
            const end = match.index + whole.length - 1;  // the closing colon stays text
            // The message runs to the end of its line or to the next location.
            let messageEnd = text.indexOf('\n', end + 1);
            if (messageEnd === -1)
                messageEnd = text.length;
            if (index + 1 < matches.length)
                messageEnd = Math.min(messageEnd, matches[index + 1].index);
            const severity = SEVERITY.exec(text.slice(end + 1, messageEnd));
            const location = {
                line,
                column,
                tabStop,
                severity: severity && severity[1] === 'warning' ? 'warning' : 'error',
                message: severity ? severity[1] + ': ' + severity[2].trim() : '',
                marked: !!severity && severity[1] !== 'note',
            };
            if (match.index > done)
                pieces.push(shownText(text.slice(done, match.index), sourceName));
            const file = sourceName || match[1];
            pieces.push(makeLink(file + text.slice(match.index + match[1].length, end), location));
            done = end;
            locations.push(location);
        });
        if (pieces.length === 0 && !sourceName)
            return;
        if (done < text.length)
            pieces.push(shownText(text.slice(done), sourceName));
        entry.replaceChildren(...pieces);
        if (matches.length === 0)
            return;
        const marked = locations.filter((location) => location.marked).map(diagnosticAt);
        view.dispatch(setDiagnostics(view.state, marked));
    }

    // The links stay in the log as text that leads nowhere.
    function forget() {
        if (locations.length > 0)
            view.dispatch(setDiagnostics(view.state, []));
        locations = [];
    }

    textArea.addEventListener('action-start', () => {
        forget();
        sentLead = /^\s*/.exec(view.state.doc.toString())[0];
    });
    textArea.addEventListener('text-replaced', forget);
    document.addEventListener('action-failure', (event) => linkLocations(event.target));
    document.addEventListener('action-warnings', (event) => linkLocations(event.target));
}
