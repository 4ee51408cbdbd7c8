// C in colour, and the editor's decorations (find matches, matching brackets), painted in a
// layer under the text area. The text area draws its text transparent over the layer, so the
// caret, the selection and everything else about editing stay the text area's own.
//
// Only the lines in view and a margin around them are painted: a key costs the same in a long
// text as in a short one. The tokens come from the C grammar of Prism (a Debian package the
// build embeds before this script); c_lexer.js tells whether the painted lines start inside a
// block comment or a literal that began above them, and the grammar is then given the text
// from there with that opening put in front.
(function () {
    'use strict';

    const jexEditor = window.jexEditor;
    const jexCode = window.jexCode;
    const Prism = window.Prism;
    if (!jexEditor || !jexCode || !Prism || !Prism.languages.c) return;
    const editor = jexEditor.element;
    const grammar = Prism.languages.c;

    const STYLE = `
.editor-surface > textarea#code-input {
    background: transparent;
    color: transparent;
    caret-color: var(--text);
}
.editor-surface > textarea#code-input::selection {
    background: color-mix(in srgb, var(--accent) 35%, transparent);
    color: transparent;
}
.code-paint {
    position: absolute;
    top: 0;
    left: 0;
    overflow: hidden;
    pointer-events: none;
    contain: strict;
}
.code-paint-lines {
    position: absolute;
    top: 0;
    left: 0;
    white-space: pre;
    color: var(--text);
    will-change: transform;
}
.code-paint .tok-comment { color: var(--text-dim); font-style: italic; }
.code-paint .tok-string { color: var(--green); }
.code-paint .tok-number { color: var(--yellow); }
.code-paint .tok-keyword { color: var(--purple); }
.code-paint .tok-type { color: var(--accent); }
.code-paint .tok-function { color: color-mix(in srgb, var(--accent) 45%, var(--text)); }
.code-paint .tok-preprocessor { color: color-mix(in srgb, var(--red) 55%, var(--yellow)); }
.code-paint .find-match {
    background: color-mix(in srgb, var(--yellow) 30%, transparent);
    border-radius: 2px;
}
.code-paint .find-current {
    background: color-mix(in srgb, var(--yellow) 60%, transparent);
    outline: 1px solid var(--yellow);
}
.code-paint .bracket-match {
    background: color-mix(in srgb, var(--text-dim) 35%, transparent);
    outline: 1px solid var(--text-dim);
}
.code-paint .bracket-unmatched {
    color: var(--red);
    background: color-mix(in srgb, var(--red) 25%, transparent);
}
`;
    // Lines painted beyond each edge of the view, so that scrolling repaints only now and then.
    const MARGIN_LINES = 40;
    const TYPE_WORDS = new Set([
        'char', 'double', 'float', 'int', 'long', 'short', 'signed', 'unsigned', 'void', '_Bool',
        '_Complex', '_Imaginary',
    ]);
    // The grammar's token types, as the painted classes; types not named here take their
    // parent's class (an operator inside a preprocessor line is painted as the line).
    const CLASSES = {
        comment: 'tok-comment',
        string: 'tok-string',
        char: 'tok-string',
        number: 'tok-number',
        constant: 'tok-number',
        keyword: 'tok-keyword',
        'class-name': 'tok-type',
        function: 'tok-function',
        macro: 'tok-preprocessor',
        directive: 'tok-preprocessor',
        'directive-hash': 'tok-preprocessor',
        'macro-name': 'tok-preprocessor',
        expression: '',
        operator: '',
        punctuation: '',
    };
    // What a painted block that starts inside a comment or literal is given in front.
    const OPENING = { code: '', comment: '/*', string: '"', char: "'" };

    const style = document.createElement('style');
    style.textContent = STYLE;
    document.head.appendChild(style);

    const layer = document.createElement('div');
    layer.className = 'code-paint';
    layer.setAttribute('aria-hidden', 'true');
    const lines = document.createElement('div');
    lines.className = 'code-paint-lines';
    for (const [property, value] of Object.entries(jexEditor.geometry().font)) lines.style[property] = value;
    layer.appendChild(lines);
    editor.before(layer);

    // The lines painted, first to last, and whether they must be painted again.
    let paintedFirst = 1;
    let paintedLast = 0;
    let stale = true;
    let frameRequested = false;

    // The grammar's tokens as runs [start, end, className] of the text, in order.
    function runsOf(tokens, offset, inherited, runs) {
        let at = offset;
        for (const token of tokens) {
            if (typeof token === 'string') {
                if (inherited) runs.push([at, at + token.length, inherited]);
                at += token.length;
                continue;
            }
            let className = token.type in CLASSES ? CLASSES[token.type] : undefined;
            if (className === undefined) className = inherited;
            else if (className === '') className = inherited;
            if (token.type === 'keyword' && TYPE_WORDS.has(token.content)) className = 'tok-type';
            const content = Array.isArray(token.content) ? token.content : [token.content];
            at = runsOf(content, at, className, runs);
        }
        return at;
    }

    // The classes for text[start, end): its grammar runs split where decorations begin or end.
    function segments(text, start, end, state) {
        const opening = OPENING[state];
        const runs = [];
        runsOf(Prism.tokenize(opening + text.slice(start, end), grammar), start - opening.length, '', runs);
        const decorations = jexEditor.decorationsIn(start, end);
        const cuts = new Set([start, end]);
        for (const [from, to] of runs) cuts.add(Math.max(start, from)).add(Math.min(end, to));
        for (const { start: from, end: to } of decorations) {
            cuts.add(Math.max(start, Math.min(end, from))).add(Math.max(start, Math.min(end, to)));
        }
        const points = [...cuts].sort((a, b) => a - b);
        const result = [];
        let run = 0;
        for (let i = 0; i + 1 < points.length; i += 1) {
            const from = points[i];
            const to = points[i + 1];
            while (run < runs.length && runs[run][1] <= from) run += 1;
            const classes = [];
            if (run < runs.length && runs[run][0] <= from) classes.push(runs[run][2]);
            for (const decoration of decorations) {
                if (decoration.start <= from && decoration.end >= to) classes.push(decoration.className);
            }
            const className = classes.join(' ');
            const last = result[result.length - 1];
            if (last && last.className === className) last.to = to;
            else result.push({ from, to, className });
        }
        return result;
    }

    function paint() {
        const { first, last } = jexEditor.linesInView();
        paintedFirst = Math.max(1, first - MARGIN_LINES);
        paintedLast = last + MARGIN_LINES;
        const text = editor.value;
        const { offset: start, state } = jexCode.lineStart(paintedFirst);
        let end = start;
        for (let line = paintedFirst; line <= paintedLast; line += 1) {
            const feed = text.indexOf('\n', end);
            if (feed === -1) {
                end = text.length;
                break;
            }
            end = line === paintedLast ? feed : feed + 1;
        }
        const nodes = segments(text, start, end, state).map(({ from, to, className }) => {
            const piece = text.slice(from, to);
            if (!className) return document.createTextNode(piece);
            const span = document.createElement('span');
            span.className = className;
            span.textContent = piece;
            return span;
        });
        lines.replaceChildren(...nodes);
        stale = false;
    }

    function place() {
        const { paddingLeft } = jexEditor.geometry();
        lines.style.transform =
            `translate(${paddingLeft - editor.scrollLeft}px, ${jexEditor.lineTop(paintedFirst)}px)`;
        layer.style.width = editor.clientWidth + 'px';
        layer.style.height = editor.clientHeight + 'px';
    }

    function update() {
        frameRequested = false;
        const { first, last } = jexEditor.linesInView();
        if (stale || first < paintedFirst || last > paintedLast) paint();
        place();
    }

    function schedule(repaint) {
        stale = stale || repaint;
        if (frameRequested) return;
        frameRequested = true;
        requestAnimationFrame(update);
    }

    editor.addEventListener('input', () => schedule(true));
    editor.addEventListener('decorations-changed', () => schedule(true));
    editor.addEventListener('scroll', () => schedule(false), { passive: true });
    new ResizeObserver(() => schedule(false)).observe(editor);

    paint();
    place();
})();
