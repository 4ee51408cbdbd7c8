// Where the editor's C text has comments and literals, for the scripts that paint it
// (code_colours.js) and match its brackets (matching_brackets.js), as `window.jexCode`.
//
// Painting only the lines in view needs to know whether the first of them starts inside a block
// comment or a literal that began above. That is found by reading the text from the last
// checkpoint above it: one every CHECKPOINT_LINES lines, kept until an edit above them. So the
// cost of a key does not grow with the length of the text above the view.
(function () {
    'use strict';

    const jexEditor = window.jexEditor;
    if (!jexEditor) return;
    const editor = jexEditor.element;

    const CODE = 'code';
    const COMMENT = 'comment';
    const STRING = 'string';
    const CHAR = 'char';
    const CHECKPOINT_LINES = 128;
    // How far a bracket's partner is looked for, in characters.
    const BRACKET_REACH = 1 << 20;

    const OPENINGS = /\/\*|\/\/|["']/g;
    const OPENINGS_AND_BRACKETS = /\/\*|\/\/|["'()[\]{}]/g;
    // A literal's body: up to its closing quote or an unescaped line feed, which ends it.
    const LITERAL_BODY = { [STRING]: /(?:[^"\\\n]|\\[\s\S])*/y, [CHAR]: /(?:[^'\\\n]|\\[\s\S])*/y };
    const CLOSING_QUOTE = { [STRING]: '"', [CHAR]: "'" };
    const PARTNERS = { '(': ')', '[': ']', '{': '}', ')': '(', ']': '[', '}': '{' };

    // Reads text[from, to) starting in `state` and gives the state at `to`. `bracket(offset)`,
    // if given, is called for every bracket outside comments and literals, in order; when it
    // returns true the reading stops there.
    function scan(text, from, to, state, bracket) {
        const openings = bracket ? OPENINGS_AND_BRACKETS : OPENINGS;
        let at = from;
        while (at < to) {
            if (state === COMMENT) {
                const close = text.indexOf('*/', at);
                if (close === -1 || close + 2 > to) return COMMENT;
                at = close + 2;
                state = CODE;
            } else if (state === STRING || state === CHAR) {
                const body = LITERAL_BODY[state];
                body.lastIndex = at;
                body.exec(text);
                const end = body.lastIndex;
                if (end >= to) return state;
                at = text[end] === CLOSING_QUOTE[state] ? end + 1 : end;
                state = CODE;
            } else {
                openings.lastIndex = at;
                const found = openings.exec(text);
                if (!found || found.index >= to) return CODE;
                const mark = found[0];
                if (mark === '/*') {
                    at = found.index + 2;
                    state = COMMENT;
                } else if (mark === '//') {
                    const feed = text.indexOf('\n', found.index);
                    if (feed === -1 || feed >= to) return CODE;
                    at = feed;
                } else if (mark === '"' || mark === "'") {
                    at = found.index + 1;
                    state = mark === '"' ? STRING : CHAR;
                } else {
                    if (bracket(found.index)) return CODE;
                    at = found.index + 1;
                }
            }
        }
        return state;
    }

    // Checkpoint k: the offset and state where line 1 + k * CHECKPOINT_LINES starts.
    let known = editor.value;
    let checkpoints = [{ offset: 0, state: CODE }];

    // The length of the text the two share at their start.
    function sharedStart(a, b) {
        const length = Math.min(a.length, b.length);
        const CHUNK = 4096;
        let at = 0;
        while (at + CHUNK <= length && a.slice(at, at + CHUNK) === b.slice(at, at + CHUNK)) at += CHUNK;
        while (at < length && a.charCodeAt(at) === b.charCodeAt(at)) at += 1;
        return at;
    }

    // Checkpoints after the first changed character are forgotten.
    function current() {
        const text = editor.value;
        if (text !== known) {
            const changedAt = sharedStart(known, text);
            let keep = checkpoints.length;
            while (keep > 1 && checkpoints[keep - 1].offset > changedAt) keep -= 1;
            checkpoints.length = keep;
            known = text;
        }
        return text;
    }

    // Makes checkpoints up to index k (or the text's end); gives the last one at or below k.
    function checkpoint(text, k) {
        while (checkpoints.length <= k) {
            const last = checkpoints[checkpoints.length - 1];
            let offset = last.offset;
            for (let n = 0; n < CHECKPOINT_LINES; n += 1) {
                const feed = text.indexOf('\n', offset);
                if (feed === -1) return checkpoints.length - 1;
                offset = feed + 1;
            }
            checkpoints.push({ offset, state: scan(text, last.offset, offset, last.state) });
        }
        return k;
    }

    // Where line `line` (from 1) starts and the state there.
    function lineStart(line) {
        const text = current();
        const k = checkpoint(text, Math.floor((line - 1) / CHECKPOINT_LINES));
        const base = checkpoints[k];
        let offset = base.offset;
        for (let n = 1 + k * CHECKPOINT_LINES; n < line; n += 1) {
            const feed = text.indexOf('\n', offset);
            if (feed === -1) {
                return { offset: text.length, state: scan(text, base.offset, text.length, base.state) };
            }
            offset = feed + 1;
        }
        return { offset, state: scan(text, base.offset, offset, base.state) };
    }

    // The last checkpoint at or before `offset`.
    function checkpointBefore(text, offset) {
        while (checkpoints[checkpoints.length - 1].offset < offset) {
            const before = checkpoints.length;
            checkpoint(text, before);
            if (checkpoints.length === before) break;
        }
        let k = checkpoints.length - 1;
        while (k > 0 && checkpoints[k].offset > offset) k -= 1;
        return k;
    }

    function stateAt(offset) {
        const text = current();
        const base = checkpoints[checkpointBefore(text, offset)];
        return scan(text, base.offset, offset, base.state);
    }

    // The partner of the bracket at `offset`: its offset, -1 when it has none, or null when
    // there is no bracket of code there.
    function bracketPartner(offset) {
        const text = current();
        const mark = text[offset];
        if (!(mark in PARTNERS) || stateAt(offset) !== CODE) return null;
        const opening = mark === '(' || mark === '[' || mark === '{';
        return opening ? closingPartner(text, offset) : openingPartner(text, offset);
    }

    function closingPartner(text, offset) {
        const open = [text[offset]];
        let partner = -1;
        scan(text, offset + 1, Math.min(text.length, offset + BRACKET_REACH), CODE, (at) => {
            const mark = text[at];
            if (mark === '(' || mark === '[' || mark === '{') {
                open.push(mark);
                return false;
            }
            if (PARTNERS[mark] !== open.pop()) return true;
            if (open.length === 0) partner = at;
            return open.length === 0;
        });
        return partner;
    }

    // Backwards, a block between checkpoints at a time: each block is read forwards from its
    // known state and its brackets are then taken in reverse.
    function openingPartner(text, offset) {
        const closed = [text[offset]];
        let end = offset;
        let k = checkpointBefore(text, offset);
        while (end > 0 && offset - end < BRACKET_REACH) {
            const base = checkpoints[k];
            const brackets = [];
            scan(text, base.offset, end, base.state, (at) => {
                brackets.push(at);
                return false;
            });
            for (let i = brackets.length - 1; i >= 0; i -= 1) {
                const mark = text[brackets[i]];
                if (mark === ')' || mark === ']' || mark === '}') {
                    closed.push(mark);
                    continue;
                }
                if (PARTNERS[mark] !== closed.pop()) return -1;
                if (closed.length === 0) return brackets[i];
            }
            end = base.offset;
            k -= 1;
            if (k < 0) break;
        }
        return -1;
    }

    window.jexCode = Object.freeze({ CODE, COMMENT, STRING, CHAR, scan, lineStart, stateAt, bracketPartner });
})();
