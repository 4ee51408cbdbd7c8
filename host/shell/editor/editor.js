// The editor component: the only code that touches the editor's state. Everything else uses the
// small surface it returns (text, set the text, run a command, follow changes).
import {completionStatus} from '@codemirror/autocomplete';
import {history, isolateHistory} from '@codemirror/commands';
import {bracketMatching, indentOnInput, indentUnit} from '@codemirror/language';
import {lintGutter, setDiagnostics} from '@codemirror/lint';
import {highlightSelectionMatches} from '@codemirror/search';
import {Annotation, Compartment, EditorState, Prec, Transaction} from '@codemirror/state';
import {drawSelection, EditorView, highlightActiveLine, highlightActiveLineGutter, highlightSpecialChars, lineNumbers, placeholder} from '@codemirror/view';

import {cLanguage} from './c_language.js';
import {COMMANDS} from './commands.js';
import {findPanel} from './find_panel.js';
import {detectIndentation} from './indentation.js';
import {editorKeys} from './keys.js';
import {caretKeysAfterAClick, middleClickPastes, tooltipLayer} from './page_input.js';

// The start text is indented by four blanks and shows tabs four wide; a text put in later
// brings its own indentation (indentation.js).
const START_INDENTATION = {
    unit: '    ',
    tabSize: 4
};
const indentationSettings =
    ({unit, tabSize}) => [EditorState.tabSize.of(tabSize), indentUnit.of(unit)];

// Marks a change that the text area's value setter made: its caller says so itself.
const fromValueSetter = Annotation.define();

// Escape, then Tab, leaves the editor. The library arms that Tab only when no key binding took
// the Escape, and its completion takes every Escape while a source is still looking for words,
// before any list shows: right after typing, Escape would close nothing visible and Tab would
// indent. Only a list on screen keeps Escape for itself. Ahead of the completion's own keys. Once
// the focus is back in the editor, Tab indents again.
const escapeThenTab = Prec.highest(EditorView.domEventHandlers({
    keydown(event, view) {
        if (event.key === 'Escape' && completionStatus(view.state) !== 'active')
            view.setTabFocusMode(2000);
        return false;
    },
    focus(event, view) { view.setTabFocusMode(false); },
}));

// Coming back by keyboard, WebKit reveals the caret as it gives an editable element the focus,
// scrolling away from where the text was left. While the editor has no focus its scroll position
// is kept, and put back once the focus has come back; anything that moves the selection or the
// text meanwhile (find, go to line, a log link, a whole-text replace) means to show its place.
// `forget` drops the kept place.
function scrollKeptAcrossFocus() {
    let kept = null;
    const keep = (view) => {
        kept = {top: view.scrollDOM.scrollTop, left: view.scrollDOM.scrollLeft};
    };
    const extension = [
        EditorView.domEventHandlers({
            blur: (event, view) => keep(view),
            scroll: (event, view) => {
                if (!view.hasFocus && kept)
                    keep(view);
            },
            focus(event, view) {
                const place = kept;
                kept = null;
                if (!place)
                    return;
                requestAnimationFrame(() => {
                    view.scrollDOM.scrollTop = place.top;
                    view.scrollDOM.scrollLeft = place.left;
                });
            },
        }),
        EditorView.updateListener.of((update) => {
            if (!update.view.hasFocus && (update.docChanged || update.selectionSet))
                kept = null;
        }),
    ];
    return {extension, forget: () => (kept = null)};
}

// The ring around the editor tells that the keyboard brought the focus here (Tab or Shift+Tab),
// as every other stop of the page shows it. The focus the editor takes at start, by a click or back
// from the find panel shows none: at start the page looks as it always has, an editor with its
// caret. The mark is a data attribute: the view rewrites its own class attribute on its next
// update, which would drop a class set here.
function keyboardFocusRing() {
    let tabbed = false;
    const note = (event) => {
        // The key's place, not its name: with Shift, some X key maps give Tab no name.
        tabbed = event.type === 'keydown' && event.code === 'Tab';
    };
    document.addEventListener('keydown', note, true);
    document.addEventListener('pointerdown', note, true);
    return EditorView.domEventHandlers({
        focus(event, view) { view.dom.toggleAttribute('data-keyboard-focus', tabbed); },
        blur(event, view) { view.dom.removeAttribute('data-keyboard-focus'); },
    });
}

// Everything the editor is made of but its indentation. `onUserChange` is called after every
// change of the text that the value setter did not make.
export function editorExtensions({placeholderText, onUserChange, focusScroll}) {
    return [
        escapeThenTab,
        keyboardFocusRing(),
        middleClickPastes(),
        lineNumbers(),
        highlightActiveLineGutter(),
        highlightActiveLine(),
        highlightSpecialChars(),
        history(),
        drawSelection(),
        indentOnInput(),
        bracketMatching(),
        highlightSelectionMatches(),
        lintGutter(),
        tooltipLayer(),
        EditorState.allowMultipleSelections.of(true),
        cLanguage(),
        findPanel(),
        focusScroll.extension,
        editorKeys(),
        placeholderText ? placeholder(placeholderText) : [],
        EditorView.contentAttributes.of({
            'aria-label': 'C source',
            spellcheck: 'false',
            autocorrect: 'off',
            autocapitalize: 'off'
        }),
        EditorView.updateListener.of((update) => {
            if (!update.docChanged)
                return;
            if (update.transactions.some((transaction) => transaction.annotation(fromValueSetter)))
                return;
            // After the update: a listener may set the text again.
            queueMicrotask(onUserChange);
        }),
    ];
}

// `text` begins the editor's history; the caller puts `view.dom` in place.
export function createEditor({text, placeholderText, onUserChange}) {
    const focusScroll = scrollKeptAcrossFocus();
    const indentation = new Compartment();
    let indentationNow = START_INDENTATION;
    const extensions = editorExtensions({placeholderText, onUserChange, focusScroll});
    const stateOf = (doc) => EditorState.create(
        {doc, extensions: [indentation.of(indentationSettings(indentationNow)), ...extensions]});
    const view = new EditorView({state: stateOf(text)});
    caretKeysAfterAClick(view);
    // An empty text (Clear, an empty file) says nothing of indentation: the last one stays.
    const takeIndentation = (replacement) => {
        if (replacement.trim() !== '')
            indentationNow = detectIndentation(replacement);
    };

    const editor = {
        view,
        text: () => view.state.doc.toString(),
        // The whole text replaced: `fresh` starts a new history (caret at the start, scrolled to
        // the top, focus in the editor); `undoable` is one undo step of its own, with the caret at
        // the start or, with `keepPlace`, on the line it was on and the view where it was (both
        // clamped to the new text). Diagnostics about the old text go either way.
        setText(replacement, historyKind, {quiet = false, keepPlace = false} = {}) {
            if (historyKind === 'fresh') {
                takeIndentation(replacement);
                view.setState(stateOf(replacement));
                focusScroll.forget();
                view.scrollDOM.scrollTop = 0;
                view.scrollDOM.scrollLeft = 0;
                view.focus();
                return;
            }
            const {state} = view;
            takeIndentation(replacement);
            const effects = [
                indentation.reconfigure(indentationSettings(indentationNow)),
                ...[].concat(setDiagnostics(state, []).effects ?? []),
            ];
            let changes = state.changes({from: 0, to: state.doc.length, insert: replacement});
            let anchor = 0;
            if (keepPlace) {
                // The caret keeps its line and column, and the line at the top of the view stays
                // there, as far as the new text has them.
                const next = changes.apply(state.doc);
                const sameLine = (pos) =>
                    next.line(Math.min(state.doc.lineAt(pos).number, next.lines));
                const caret = state.selection.main.head;
                const line = sameLine(caret);
                anchor = line.from + Math.min(caret - state.doc.lineAt(caret).from, line.length);
                const viewTop = view.scrollDOM.getBoundingClientRect().top;
                const topBlock = view.lineBlockAtHeight(viewTop - view.documentTop);
                effects.push(EditorView.scrollIntoView(sameLine(topBlock.from).from, {
                    y: 'start',
                    yMargin: view.documentTop + topBlock.top - viewTop,
                }));
            } else {
                effects.push(EditorView.scrollIntoView(0, {y: 'start'}));
            }
            view.dispatch({
                changes,
                selection: {anchor},
                effects,
                annotations: [
                    isolateHistory.of('full'),
                    Transaction.userEvent.of('set'),
                    ...(quiet ? [fromValueSetter.of(true)] : []),
                ],
            });
        },
        // One of the names in commands.js; false for any other.
        command(name) {
            const run = Object.hasOwn(COMMANDS, name) ? COMMANDS[name] : null;
            return run ? run(view) : false;
        },
        focus: () => view.focus(),
        // The text's size in percent of the page's; the caret's line stays in view.
        zoom(percent) {
            view.dom.style.setProperty('--editor-zoom', String(percent / 100));
            view.requestMeasure();
            view.dispatch({effects: EditorView.scrollIntoView(view.state.selection.main.head)});
        },
    };
    return editor;
}
