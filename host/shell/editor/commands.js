// The editor's commands by name: the ids of the studio's command table (../commands/commands.json),
// for its keys and for the page's `jex-editor:command` event.
import {acceptCompletion, closeCompletion, moveCompletionSelection, startCompletion} from '@codemirror/autocomplete';
import * as library from '@codemirror/commands';
import {indentUnit} from '@codemirror/language';
import {nextDiagnostic, previousDiagnostic} from '@codemirror/lint';
import {selectNextOccurrence} from '@codemirror/search';

import {findNext, findPrevious, openFind, openGoToLine, openReplace} from './find_panel.js';

// Tab with nothing selected puts an indent's worth of blanks at the caret; with a selection it
// indents the selected lines.
function indent(view) {
    if (view.state.readOnly)
        return false;
    if (!view.state.selection.ranges.every((range) => range.empty))
        return library.indentMore(view);
    view.dispatch(view.state.replaceSelection(view.state.facet(indentUnit)), {
        scrollIntoView: true,
        userEvent: 'input',
    });
    return true;
}

// Each library command under the name the table gives it.
const LIBRARY = {
    outdent: 'indentLess',
    'indent-more': 'indentMore',
    reindent: 'indentSelection',
    'new-line': 'insertNewlineAndIndent',
    'tab-moves-focus': 'toggleTabFocusMode',
    'toggle-comment': 'toggleComment',
    'toggle-block-comment': 'toggleBlockComment',
    'move-line-up': 'moveLineUp',
    'move-line-down': 'moveLineDown',
    'copy-line-up': 'copyLineUp',
    'copy-line-down': 'copyLineDown',
    'delete-line': 'deleteLine',
    'delete-char-backward': 'deleteCharBackward',
    'delete-char-forward': 'deleteCharForward',
    'delete-word-backward': 'deleteGroupBackward',
    'delete-word-forward': 'deleteGroupForward',
    undo: 'undo',
    redo: 'redo',
    'undo-selection': 'undoSelection',
    'redo-selection': 'redoSelection',
    'char-left': 'cursorCharLeft',
    'select-char-left': 'selectCharLeft',
    'char-right': 'cursorCharRight',
    'select-char-right': 'selectCharRight',
    'word-left': 'cursorGroupLeft',
    'select-word-left': 'selectGroupLeft',
    'word-right': 'cursorGroupRight',
    'select-word-right': 'selectGroupRight',
    'syntax-left': 'cursorSyntaxLeft',
    'select-syntax-left': 'selectSyntaxLeft',
    'syntax-right': 'cursorSyntaxRight',
    'select-syntax-right': 'selectSyntaxRight',
    'line-up': 'cursorLineUp',
    'select-line-up': 'selectLineUp',
    'line-down': 'cursorLineDown',
    'select-line-down': 'selectLineDown',
    'page-up': 'cursorPageUp',
    'select-page-up': 'selectPageUp',
    'page-down': 'cursorPageDown',
    'select-page-down': 'selectPageDown',
    'line-start': 'cursorLineBoundaryBackward',
    'select-line-start': 'selectLineBoundaryBackward',
    'line-end': 'cursorLineBoundaryForward',
    'select-line-end': 'selectLineBoundaryForward',
    'text-start': 'cursorDocStart',
    'select-text-start': 'selectDocStart',
    'text-end': 'cursorDocEnd',
    'select-text-end': 'selectDocEnd',
    'matching-bracket': 'cursorMatchingBracket',
    'select-all-text': 'selectAll',
    'select-line': 'selectLine',
    'select-enclosing': 'selectParentSyntax',
    'add-cursor-above': 'addCursorAbove',
    'add-cursor-below': 'addCursorBelow',
    'single-selection': 'simplifySelection',
};

export const COMMANDS = {
    ...Object.fromEntries(
        Object.entries(LIBRARY).map(([name, command]) => [name, library[command]])),
    indent,
    'select-next-occurrence': selectNextOccurrence,
    complete: startCompletion,
    'completion-next': moveCompletionSelection(true),
    'completion-previous': moveCompletionSelection(false),
    'completion-page-down': moveCompletionSelection(true, 'page'),
    'completion-page-up': moveCompletionSelection(false, 'page'),
    'completion-accept': acceptCompletion,
    'completion-close': closeCompletion,
    'next-diagnostic': nextDiagnostic,
    'previous-diagnostic': previousDiagnostic,
    find: openFind,
    'find-next': findNext,
    'find-previous': findPrevious,
    replace: openReplace,
    'go-to-line': openGoToLine,
};
