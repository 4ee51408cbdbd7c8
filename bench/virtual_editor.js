// A virtualized editing surface, for the typing benchmark (bench/typing_webkit.py): a prototype
// of the kind of editor that draws only the lines in view, to compare with the text area, whose
// cost per key grows with the length of its text.
//
// The text lives in an array of lines. `#code-input` stays the text's owner for everyone else:
// it is hidden (so the engine never lays out its text), its value is set after every change, and
// it fires `input` as if typed into. Keys reach a one-line text area kept at the caret (so input
// methods still have a place to compose), which is emptied after each character. The view draws
// the lines in view plus a margin as one block of text over a spacer as tall as the whole text.
// Only what the benchmark types is handled: characters, Enter, Backspace, the arrow keys.
'use strict';

function createVirtualEditor(codeInput, host) {
    const MARGIN_LINES = 20;
    const style = getComputedStyle(codeInput);
    const pitch = parseFloat(style.lineHeight);
    const padding = parseFloat(style.paddingTop);
    let lines = codeInput.value.split('\n');
    let caret = {line: 0, column: 0};

    host.classList.add('virtual-editor');
    host.innerHTML = '<div class="spacer"></div><pre class="lines"></pre>' +
        '<div class="caret"></div><textarea class="keys" rows="1" spellcheck="false"></textarea>';
    const spacer = host.querySelector('.spacer');
    const view = host.querySelector('.lines');
    const caretMark = host.querySelector('.caret');
    const keys = host.querySelector('.keys');
    for (const element of [view, keys]) {
        element.style.font = style.font;
        element.style.lineHeight = style.lineHeight;
        element.style.tabSize = style.tabSize;
    }
    const charWidth = (() => {
        const probe = document.createElement('span');
        probe.textContent = 'x'.repeat(100);
        view.appendChild(probe);
        const width = probe.getBoundingClientRect().width / 100;
        probe.remove();
        return width;
    })();

    function draw() {
        spacer.style.height = `${lines.length * pitch + 2 * padding}px`;
        const first = Math.max(0, Math.floor((host.scrollTop - padding) / pitch) - MARGIN_LINES);
        const count = Math.ceil(host.clientHeight / pitch) + 2 * MARGIN_LINES;
        view.style.top = `${padding + first * pitch}px`;
        view.textContent = lines.slice(first, first + count).join('\n');
        const top = padding + caret.line * pitch;
        const left = padding + caret.column * charWidth;
        caretMark.style.transform = keys.style.transform = `translate(${left}px, ${top}px)`;
    }

    function announce() {
        codeInput.value = lines.join('\n');
        codeInput.dispatchEvent(new Event('input', {bubbles: true}));
    }

    function keepCaretInView() {
        const top = padding + caret.line * pitch;
        if (top < host.scrollTop)
            host.scrollTop = top - padding;
        else if (top + pitch > host.scrollTop + host.clientHeight)
            host.scrollTop = top + pitch - host.clientHeight + padding;
    }

    function edit(change) {
        change();
        keepCaretInView();
        draw();
        announce();
    }

    keys.addEventListener('input', () => {
        const typed = keys.value;
        keys.value = '';
        if (!typed)
            return;
        edit(() => {
            const line = lines[caret.line];
            lines[caret.line] = line.slice(0, caret.column) + typed + line.slice(caret.column);
            caret.column += typed.length;
        });
    });

    keys.addEventListener('keydown', (event) => {
        const line = lines[caret.line];
        const moves = {
            Enter: () => {
                lines.splice(caret.line, 1, line.slice(0, caret.column), line.slice(caret.column));
                caret = {line: caret.line + 1, column: 0};
            },
            Backspace: () => {
                if (caret.column > 0) {
                    lines[caret.line] = line.slice(0, caret.column - 1) + line.slice(caret.column);
                    caret.column -= 1;
                } else if (caret.line > 0) {
                    const above = lines[caret.line - 1];
                    lines.splice(caret.line - 1, 2, above + line);
                    caret = {line: caret.line - 1, column: above.length};
                }
            },
            ArrowUp: () => {
                caret.line = Math.max(0, caret.line - 1);
            },
            ArrowDown: () => {
                caret.line = Math.min(lines.length - 1, caret.line + 1);
            },
            ArrowLeft: () => {
                caret.column = Math.max(0, caret.column - 1);
            },
            ArrowRight: () => {
                caret.column = Math.min(line.length, caret.column + 1);
            },
        };
        if (!moves[event.key])
            return;
        event.preventDefault();
        edit(() => {
            moves[event.key]();
            caret.column = Math.min(caret.column, lines[caret.line].length);
        });
    });

    host.addEventListener('scroll', draw);
    host.addEventListener('mousedown', (event) => {
        event.preventDefault();
        keys.focus();
    });

    return {
        // Puts the caret at the start of `line` (0-based) and that line in the middle of the view.
        placeCaret(line) {
            caret = {line: Math.max(0, Math.min(line, lines.length - 1)), column: 0};
            host.scrollTop = Math.max(0, padding + caret.line * pitch - host.clientHeight / 2);
            draw();
            keys.focus();
        },
        // The whole text replaced from outside (a file opened, say).
        setText(text) {
            lines = text.split('\n');
            caret = {line: 0, column: 0};
            draw();
            announce();
        },
    };
}
