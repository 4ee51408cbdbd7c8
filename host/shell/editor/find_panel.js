// Find, replace and go to line, in a bar at the top of the editor.
//
// Typing in the find field selects the first match from where the caret was and marks every
// other one; the bar counts them ("3 of 17", or "No results"). Enter or F3 goes to the next
// match, Shift+Enter or Shift+F3 to the previous one, wrapping; Aa matches case, W whole words
// only, .* takes the text as a regular expression (one that is not valid finds nothing). The
// replace row
// replaces the selected match, or all of them in one undo step. Go to line asks for a line
// number in the bar's place; only a whole decimal number within the text is taken. Escape
// closes either and gives the focus back to the editor, the current match selected.
import {closeSearchPanel, findNext as findNextMatch, findPrevious as findPreviousMatch, getSearchQuery, openSearchPanel, replaceAll, replaceNext, search, searchPanelOpen, SearchQuery, setSearchQuery,} from '@codemirror/search';
import {EditorSelection, StateEffect, StateField} from '@codemirror/state';
import {EditorView, showPanel} from '@codemirror/view';

export const NO_RESULTS = 'No results';
const WHOLE_NUMBER = /^\d+$/;

const panels = new WeakMap();

function element(tag, properties, attributes = {}) {
    const made = Object.assign(document.createElement(tag), properties);
    for (const [name, value] of Object.entries(attributes))
        made.setAttribute(name, value);
    return made;
}

function onEnter(field, action) {
    field.addEventListener('keydown', (event) => {
        if (event.key !== 'Enter' || event.isComposing)
            return;
        event.preventDefault();
        action(event.shiftKey);
    });
}

// A button of the bar that is on or off: how the text is matched.
function toggle(text, label, on) {
    return element(
        'button', {type: 'button', textContent: text, title: label},
        {'aria-pressed': String(on), 'aria-label': label});
}
const pressed = (button) => button.getAttribute('aria-pressed') === 'true';

// The matches of `query` in the text, counted, and the place of the one at or after `from`.
function countMatches(state, query, from) {
    if (!query.valid)
        return {total: 0, current: 0};
    let total = 0;
    let current = 0;
    const cursor = query.getCursor(state);
    for (let next = cursor.next(); !next.done; next = cursor.next()) {
        total += 1;
        if (!current && next.value.from >= from)
            current = total;
    }
    return {total, current: current || (total ? 1 : 0)};
}

class FindPanel {
    constructor(view) {
        this.view = view;
        this.anchor = view.state.selection.main.from;
        const query = getSearchQuery(view.state);
        this.field = element(
            'input',
            {type: 'text', className: 'find-field', placeholder: 'Find', value: query.search},
            {'aria-label': 'Find', spellcheck: 'false', 'main-field': 'true'});
        this.count = element('span', {className: 'find-count'}, {'aria-live': 'polite'});
        const previous = element(
            'button', {type: 'button', textContent: '↑', title: 'Previous match (Shift+Enter)'},
            {'aria-label': 'Previous match'});
        const next = element(
            'button', {type: 'button', textContent: '↓', title: 'Next match (Enter)'},
            {'aria-label': 'Next match'});
        this.caseButton = toggle('Aa', 'Match case', query.caseSensitive);
        this.wordButton = toggle('W', 'Match whole word', query.wholeWord);
        this.regexpButton = toggle('.*', 'Regular expression', query.regexp);
        this.replaceToggle = element(
            'button', {type: 'button', textContent: '⇄', title: 'Replace (Ctrl+H)'},
            {'aria-expanded': 'false', 'aria-label': 'Show replace'});
        const close = element(
            'button',
            {type: 'button', className: 'find-close', textContent: '✕', title: 'Close (Escape)'},
            {'aria-label': 'Close'});
        this.replaceField = element(
            'input', {
                type: 'text',
                className: 'replace-field',
                placeholder: 'Replace',
                value: query.replace
            },
            {'aria-label': 'Replace', spellcheck: 'false'});
        const replaceOne = element('button', {type: 'button', textContent: 'Replace'});
        const replaceEvery = element('button', {type: 'button', textContent: 'Replace All'});

        const findRow = element('div', {className: 'find-row'});
        findRow.append(
            this.field, this.count, previous, next, this.caseButton, this.wordButton,
            this.regexpButton, this.replaceToggle, close);
        this.replaceRow = element('div', {className: 'find-row replace-row', hidden: true});
        this.replaceRow.append(this.replaceField, replaceOne, replaceEvery);
        this.dom = element('div', {className: 'find-bar'}, {role: 'search'});
        this.dom.append(findRow, this.replaceRow);

        this.field.addEventListener('input', () => this.findAsTyped());
        this.replaceField.addEventListener('input', () => this.commitQuery());
        onEnter(this.field, (back) => (back ? findPrevious : findNext)(view));
        onEnter(this.replaceField, () => replaceNext(view));
        this.dom.addEventListener('keydown', (event) => this.keydown(event));
        previous.addEventListener('click', () => findPrevious(view));
        next.addEventListener('click', () => findNext(view));
        for (const button of [this.caseButton, this.wordButton, this.regexpButton]) {
            button.addEventListener('click', () => {
                button.setAttribute('aria-pressed', String(!pressed(button)));
                this.findAsTyped();
            });
        }
        this.replaceToggle.addEventListener(
            'click', () => this.showReplace(this.replaceRow.hidden));
        close.addEventListener('click', () => closeSearchPanel(view));
        replaceOne.addEventListener('click', () => replaceNext(view));
        replaceEvery.addEventListener('click', () => replaceAll(view));
        panels.set(view, this);
    }

    get top() { return true; }

    mount() { this.showCount(); }

    destroy() { panels.delete(this.view); }

    query() {
        return new SearchQuery({
            search: this.field.value,
            replace: this.replaceField.value,
            caseSensitive: pressed(this.caseButton),
            wholeWord: pressed(this.wordButton),
            regexp: pressed(this.regexpButton),
            literal: true,
        });
    }

    commitQuery() {
        const query = this.query();
        if (!query.eq(getSearchQuery(this.view.state)))
            this.view.dispatch({effects: setSearchQuery.of(query)});
        return query;
    }

    // The first match from where the caret was when the bar opened, wrapping; the focus stays.
    findAsTyped() {
        const query = this.commitQuery();
        if (!query.valid)
            return;
        const {state} = this.view;
        let found = query.getCursor(state, this.anchor).next();
        if (found.done)
            found = query.getCursor(state, 0, this.anchor).next();
        if (found.done)
            return;
        this.view.dispatch({
            selection: EditorSelection.single(found.value.from, found.value.to),
            effects: EditorView.scrollIntoView(found.value.from, {y: 'center'}),
            userEvent: 'select.search',
        });
    }

    showReplace(shown) {
        this.replaceRow.hidden = !shown;
        this.replaceToggle.setAttribute('aria-expanded', String(shown));
    }

    keydown(event) {
        const mod = event.ctrlKey || event.metaKey;
        let action = null;
        if (event.key === 'Escape')
            action = () => closeSearchPanel(this.view);
        else if (event.key === 'F3')
            action = () => (event.shiftKey ? findPrevious : findNext)(this.view);
        else if (mod && event.key === 'f')
            action = () => openFind(this.view);
        else if (mod && event.key === 'h')
            action = () => openReplace(this.view);
        else if (mod && event.key === 'g')
            action = () => openGoToLine(this.view);
        if (!action)
            return;
        event.preventDefault();
        action();
    }

    update(update) {
        const query = getSearchQuery(update.state);
        if (!query.eq(getSearchQuery(update.startState))) {
            if (this.field.value !== query.search)
                this.field.value = query.search;
            this.caseButton.setAttribute('aria-pressed', String(query.caseSensitive));
            this.wordButton.setAttribute('aria-pressed', String(query.wholeWord));
            this.regexpButton.setAttribute('aria-pressed', String(query.regexp));
        }
        if (update.docChanged || update.selectionSet ||
            !query.eq(getSearchQuery(update.startState)))
            this.showCount();
    }

    showCount() {
        const query = getSearchQuery(this.view.state);
        const {total, current} =
            countMatches(this.view.state, query, this.view.state.selection.main.from);
        const none = query.search !== '' && total === 0;
        this.count.classList.toggle('none', none);
        if (query.search === '')
            this.count.textContent = '';
        else
            this.count.textContent = none ? NO_RESULTS : `${current} of ${total}`;
    }
}

// Go to line, as a bar of its own in the find bar's place.
const showGoToLine = StateEffect.define();
const goToLineShown = StateField.define({
    create: () => false,
    update(shown, transaction) {
        for (const effect of transaction.effects)
            if (effect.is(showGoToLine))
                shown = effect.value;
        return shown;
    },
    provide: (field) => showPanel.from(field, (shown) => (shown ? goToLinePanel : null)),
});

function closeGoToLine(view) {
    view.dispatch({effects: showGoToLine.of(false)});
    view.focus();
}

function goToLinePanel(view) {
    const lines = view.state.doc.lines;
    const field = element(
        'input', {type: 'text', className: 'line-field', placeholder: 'Line number'},
        {'aria-label': 'Go to line', inputmode: 'numeric'});
    const hint = element('span', {className: 'find-count', textContent: `1 to ${lines}`});
    const row = element('div', {className: 'find-row line-row'});
    row.append(field, hint);
    const dom = element('div', {className: 'find-bar'}, {role: 'search'});
    dom.append(row);
    onEnter(field, () => {
        const text = field.value.trim();
        const line = Number(text);
        if (!WHOLE_NUMBER.test(text) || line < 1 || line > view.state.doc.lines) {
            field.setAttribute('aria-invalid', 'true');
            return;
        }
        const start = view.state.doc.line(line).from;
        view.dispatch({
            selection: {anchor: start},
            effects: [showGoToLine.of(false), EditorView.scrollIntoView(start, {y: 'center'})],
            userEvent: 'select',
        });
        view.focus();
    });
    field.addEventListener('input', () => field.removeAttribute('aria-invalid'));
    dom.addEventListener('keydown', (event) => {
        if (event.key !== 'Escape')
            return;
        event.preventDefault();
        closeGoToLine(view);
    });
    return {
        dom,
        top: true,
        mount: () => field.focus(),
        update: (update) => {
            if (update.docChanged)
                hint.textContent = `1 to ${update.state.doc.lines}`;
        },
    };
}

// Commands (commands.js names them for the keys and the page's events).

export function openFind(view) {
    if (view.state.field(goToLineShown, false))
        view.dispatch({effects: showGoToLine.of(false)});
    openSearchPanel(view);
    const panel = panels.get(view);
    if (panel) {
        panel.anchor = view.state.selection.main.from;
        panel.field.focus();
        panel.field.select();
    }
    return true;
}

export function openReplace(view) {
    openFind(view);
    const panel = panels.get(view);
    if (!panel)
        return true;
    panel.showReplace(true);
    const target = panel.field.value ? panel.replaceField : panel.field;
    target.focus();
    target.select();
    return true;
}

export function openGoToLine(view) {
    if (searchPanelOpen(view.state))
        closeSearchPanel(view);
    if (view.state.field(goToLineShown, false))
        panelField(view)?.focus();
    else
        view.dispatch({effects: showGoToLine.of(true)});
    return true;
}

function panelField(view) { return view.dom.querySelector('.line-field'); }

// With nothing to find yet they open the bar.
export function findNext(view) {
    if (!getSearchQuery(view.state).valid)
        return openFind(view);
    return findNextMatch(view);
}

export function findPrevious(view) {
    if (!getSearchQuery(view.state).valid)
        return openFind(view);
    return findPreviousMatch(view);
}

export function findPanel() {
    return [
        search({top: true, literal: true, createPanel: (view) => new FindPanel(view)}),
        goToLineShown
    ];
}
