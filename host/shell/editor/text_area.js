// The page's text area stays where the page put it, hidden: the editor takes its place on screen
// and in the page's editor (`window.jexEditor`, src/main.js), through which the page's own code
// reads and replaces the text.
//
// For readers outside the page's code (the end-to-end tests, the bench), the text area's `value`
// and `focus()` stay the editor's. The accessor is defined on the element itself, so it is seen
// only in the script world that defines it (each world has its own wrappers of DOM nodes): this
// script runs in the page's.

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

// The page's editor, when the page's script made one.
export function pageEditor() {
    const page = window.jexEditor;
    return page && typeof page.attach === 'function' ? page : null;
}

// Makes the editor the page's: gives `changed`, to call after each change of the text that the
// page did not ask for, and `setText(text, {undoable, keepPlace})`, the page's whole-text replace
// (which fires `input`, then `text-replaced`, on the text area). A page without the page's script
// (the bench's bare text area) gets the same from here.
//
// The text area's `value` setter replaces the whole text as one undo step and fires nothing, as
// a text area's does.
export function bindTextArea(textArea, editor, page) {
    const setQuietly = (text, {undoable = false, keepPlace = false} = {}) => editor.setText(
        String(text).replace(/\r\n?/g, '\n'), undoable ? 'undoable' : 'fresh',
        {quiet: true, keepPlace});
    Object.defineProperty(textArea, 'value', {
        configurable: true,
        get: () => editor.text(),
        set: (text) => setQuietly(text, {undoable: true}),
    });
    textArea.focus = () => editor.focus();
    textArea.hidden = true;
    if (page)
        return page.attach({text: editor.text, setText: setQuietly, focus: editor.focus});
    const fire = (name) => textArea.dispatchEvent(new Event(name, {bubbles: true}));
    return {
        changed: () => fire('input'),
        setText(text, options) {
            setQuietly(text, options);
            fire('input');
            fire('text-replaced');
        },
    };
}
