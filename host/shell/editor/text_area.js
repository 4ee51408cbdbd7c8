// The page's text area stays the element the page talks to: the editor takes its place on
// screen, and its `value`, `focus()` and `input` events are the editor's.
//
// The accessor is defined on the element itself, so it is seen only in the script world that
// defines it (each world has its own wrappers of DOM nodes): this script runs in the page's.

// The text area's look, as the page's style sheet gives it, for the editor's style sheet
// (editor.css) to read: one definition of the font, size, line height, padding, tab size and
// colours.
const LOOK = {
    '--editor-font-family': 'font-family',
    '--editor-font-size': 'font-size',
    '--editor-line-height': 'line-height',
    '--editor-padding-top': 'padding-top',
    '--editor-padding-right': 'padding-right',
    '--editor-padding-bottom': 'padding-bottom',
    '--editor-padding-left': 'padding-left',
    '--editor-tab-size': 'tab-size',
    '--editor-color': 'color',
    '--editor-background': 'background-color',
    '--editor-caret': 'caret-color',
};

export function textAreaLook(textArea) {
    const style = getComputedStyle(textArea);
    const look = {};
    for (const [property, name] of Object.entries(LOOK))
        look[property] = style.getPropertyValue(name);
    look['--editor-placeholder'] =
        getComputedStyle(textArea, '::placeholder').getPropertyValue('color');
    return look;
}

export function applyLook(element, look) {
    for (const [property, value] of Object.entries(look))
        if (value)
            element.style.setProperty(property, value);
}

// What the page (or a script before this one) put into the text area.
export function ownText(textArea) {
    return Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')
        .get.call(textArea);
}

// The setter replaces the whole text as one undo step and fires nothing, as a text area's does;
// every other change fires `input` on the text area (`notifyInput`).
export function bindTextArea(textArea, editor) {
    Object.defineProperty(textArea, 'value', {
        configurable: true,
        get: () => editor.text(),
        set: (text) =>
            editor.setText(String(text).replace(/\r\n?/g, '\n'), 'undoable', {quiet: true}),
    });
    textArea.focus = () => editor.focus();
    textArea.hidden = true;
}

export function notifyInput(textArea) {
    textArea.dispatchEvent(new Event('input', {bubbles: true}));
}
