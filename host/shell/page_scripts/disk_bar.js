// The bar above the editor that says the document's file changed or was deleted on disk, with
// the host's choices: Reload and Keep Mine, or Save and Close Bar. The host says what to show
// with `jex-document:bar` (detail `{"state": "changed" | "deleted" | "hidden", "text"}`); a
// choice goes back as `jex-document:bar-choice` (detail "reload", "keep", "save" or "close").
// Its look is in disk_bar.css.
(() => {
    'use strict';
    const editor = document.getElementById('code-input');
    if (!editor)
        return;

    const CHOICES = {
        changed: [
            ['Reload', 'reload'],
            ['Keep Mine', 'keep'],
        ],
        deleted: [
            ['Save', 'save'],
            ['Close Bar', 'close'],
        ],
    };

    const bar = document.createElement('div');
    bar.className = 'disk-bar';
    bar.setAttribute('role', 'alert');
    bar.hidden = true;
    const message = document.createElement('span');
    message.className = 'disk-bar-text';
    const buttons = document.createElement('span');
    buttons.className = 'disk-bar-buttons';
    bar.append(message, buttons);

    // Above the editor, below the panel's header: where the find bar also goes.
    const header =
        editor.closest('.panel') && editor.closest('.panel').querySelector('.panel-header');
    if (header)
        header.after(bar);
    else
        editor.before(bar);

    const choose = (choice) => {
        bar.hidden = true;
        document.dispatchEvent(new CustomEvent('jex-document:bar-choice', {detail: choice}));
    };

    document.addEventListener('jex-document:bar', (event) => {
        const {state, text} = JSON.parse(event.detail);
        const choices = CHOICES[state];
        if (!choices) {
            bar.hidden = true;
            return;
        }
        message.textContent = text;
        bar.dataset.state = state;
        buttons.replaceChildren(...choices.map(([label, choice]) => {
            const button = document.createElement('button');
            button.type = 'button';
            button.textContent = label;
            button.dataset.choice = choice;
            button.addEventListener('click', () => choose(choice));
            return button;
        }));
        bar.hidden = false;
    });
})();
