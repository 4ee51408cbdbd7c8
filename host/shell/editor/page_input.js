// Mouse and keys that reach the editor through the page around it, and the layer its tooltips
// are drawn in: what the web engine does outside the editor's own element, made to act as the
// editor does.
import {EditorView, runScopeHandlers, tooltips, ViewPlugin} from '@codemirror/view';

// Tooltips (a diagnostic's message, the completion list) in a layer of the page's own, not inside
// the editor, so one near the editor's edge is not cut off there: it stays inside the window.
export function tooltipLayer() {
    const layer = document.createElement('div');
    layer.id = 'code-editor-tooltips';
    document.body.append(layer);
    return tooltips({parent: layer});
}

// A click on a button of the page gives the button the focus and leaves the page's selection in
// the editor. WebKitGTK (2.50) then moves that selection by itself on a caret key (Ctrl+End,
// arrows, Page Down) and gives the editor the focus: the caret lands at the end of the lines the
// editor has drawn (line 1245 of 3,000), not of the text, and the editor never sees the key.
// Such a key goes to the editor's own key bindings instead, as if the editor had the focus;
// a field, or anything else that used the key itself, keeps it. Remove when WebKitGTK leaves a
// caret key pressed on a button to the button (tests/shell/e2e/test_editor_focus.py shows it).
const CARET_KEY = /^(Arrow(Up|Down|Left|Right)|Home|End|PageUp|PageDown)$/;
export function caretKeysAfterAClick(view) {
    document.addEventListener('keydown', (event) => {
        const target = event.target;
        if (event.defaultPrevented || !CARET_KEY.test(event.key) || view.dom.contains(target) ||
            target.isContentEditable || target.closest('input, textarea, select'))
            return;
        const selection = document.getSelection();
        if (!selection.rangeCount || !view.contentDOM.contains(selection.anchorNode))
            return;
        // Run while the focus is elsewhere: the place kept for the focus's return is dropped,
        // and the caret's new place is the one shown.
        if (runScopeHandlers(view, event, 'editor')) {
            event.preventDefault();
            view.focus();
        }
    });
}

// A middle click pastes the primary selection (what was last selected anywhere on the desktop),
// as X11 programs do. WebKitGTK (2.50) pastes it on the button's release, at the page's
// selection, with a `paste` event whose clipboard data is empty: the editor's own paste handler
// took that as pasting nothing, and the press left the selection where it was, often outside the
// editor. The press puts the caret where the click is; the paste that follows is left to the
// engine, which inserts the text there, and the editor reads it from its content as typing.
// Remove the paste part when WebKitGTK hands the primary selection's text to the `paste` event.
export function middleClickPastes() {
    let primaryPaste = false;
    return [
        EditorView.domEventHandlers({
            mousedown(event, view) {
                primaryPaste = false;
                if (event.button !== 1)
                    return false;
                const place = view.posAtCoords({x: event.clientX, y: event.clientY});
                if (place === null)
                    return false;
                view.dispatch({selection: {anchor: place}, userEvent: 'select.pointer'});
                view.focus();
                primaryPaste = true;
                return false;
            },
        }),
        ViewPlugin.define((view) => {
            // Ahead of the editor's handler on its content, which would take the empty data.
            const onPaste = (event) => {
                if (!primaryPaste || event.clipboardData?.getData('text/plain'))
                    return;
                primaryPaste = false;
                event.stopPropagation();
            };
            view.dom.addEventListener('paste', onPaste, true);
            return {destroy: () => view.dom.removeEventListener('paste', onPaste, true)};
        }),
    ];
}
