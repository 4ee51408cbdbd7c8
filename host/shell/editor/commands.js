// The editor's commands by name: the names of the key table (keys.json) and of the page's
// `jex-editor:command` event.
import {startCompletion} from '@codemirror/autocomplete';
import {indentLess, indentMore, insertNewlineAndIndent, moveLineDown, moveLineUp, redo, toggleComment, undo,} from '@codemirror/commands';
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
        return indentMore(view);
    view.dispatch(view.state.replaceSelection(view.state.facet(indentUnit)), {
        scrollIntoView: true,
        userEvent: 'input',
    });
    return true;
}

export const COMMANDS = {
    indent,
    outdent: indentLess,
    'new-line': insertNewlineAndIndent,
    'toggle-comment': toggleComment,
    'move-line-up': moveLineUp,
    'move-line-down': moveLineDown,
    'select-next-occurrence': selectNextOccurrence,
    complete: startCompletion,
    'next-diagnostic': nextDiagnostic,
    'previous-diagnostic': previousDiagnostic,
    undo,
    redo,
    find: openFind,
    'find-next': findNext,
    'find-previous': findPrevious,
    replace: openReplace,
    'go-to-line': openGoToLine,
};
