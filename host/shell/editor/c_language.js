// C for the editor: colours, indentation and the words offered for completion.
//
// The C mode of the legacy modes (a stream tokenizer) rather than the full C++ parser: measured
// in bench/RESULTS.md ("The editor's C language"), it is a fraction of the bundle and of the
// start-up, and gives what the editor shows (comments, strings, numbers, keywords, types,
// preprocessor lines, brackets outside comments and strings, indentation after `{` and `}`).
import {autocompletion, completeAnyWord} from '@codemirror/autocomplete';
import {ensureSyntaxTree, StreamLanguage, syntaxHighlighting, syntaxTree} from '@codemirror/language';
import {c} from '@codemirror/legacy-modes/mode/clike';
import {tagHighlighter, tags} from '@lezer/highlight';

const KEYWORDS = [
    'auto',     'break',  'case',    'char',     'const',    'continue', 'default',  'do',
    'double',   'else',   'enum',    'extern',   'float',    'for',      'goto',     'if',
    'inline',   'int',    'long',    'register', 'restrict', 'return',   'short',    'signed',
    'sizeof',   'static', 'struct',  'switch',   'typedef',  'union',    'unsigned', 'void',
    'volatile', 'while',  'bool',    'true',     'false',    'NULL',     'size_t',   '#include',
    '#define',  '#ifdef', '#ifndef', '#endif',   '#if',      '#else',    '#elif',    '#pragma',
];

// Class names only: the colours are in editor.css, in the page's palette. The function modifier
// is named with brackets: clang-format 14 takes `tags.function(` for a function expression and
// indents the rest of the file.
const highlighter = tagHighlighter([
    {tag: tags.comment, class: 'tok-comment'},
    {tag: [tags.string, tags.character], class: 'tok-string'},
    {tag: tags.number, class: 'tok-number'},
    {tag: [tags.keyword, tags.atom, tags.bool], class: 'tok-keyword'},
    {tag: [tags.typeName, tags.standard(tags.variableName)], class: 'tok-type'},
    {tag: tags['function'](tags.variableName), class: 'tok-function'},
    {tag: [tags.meta, tags.processingInstruction], class: 'tok-preprocessor'},
]);

// A long name, as minified or generated C has: the C mode tests each name against /.+_t$/ for
// a type, which backtracks over the whole name at each of its characters, a time growing with
// the square of its length (a 1 MB name would take minutes). The mode sees a name longer than
// LONG_NAME as its start and its last two characters: no keyword is that long, and a `_t` type
// is still told by its end.
const LONG_NAME = 128;
function shortCurrent() {
    const name = this.string.slice(this.start, this.pos);
    return name.length > LONG_NAME ? name.slice(0, LONG_NAME - 2) + name.slice(-2) : name;
}
const cWithLongNames = {
    ...c,
    token(stream, state) {
        if (stream.string.length <= LONG_NAME)
            return c.token(stream, state);
        stream.current = shortCurrent;
        try {
            return c.token(stream, state);
        } finally {
            delete stream.current;
        }
    },
};

const cMode = StreamLanguage.define(cWithLongNames);

const KEYWORD_OPTIONS = KEYWORDS.map((label) => ({label, type: 'keyword'}));
const KEYWORD_SET = new Set(KEYWORDS);
// The list opens by itself once this much of a word is typed; Ctrl+Space opens it at once.
const TYPED_BEFORE_LIST = 2;
const PARSE_BUDGET_MS = 20;

// Where code is written: not in a comment, a string or character literal, or the file name of
// an `#include`. The C mode names its tokens after their kind ("comment", "string").
function inCode(state, pos) {
    // The text up to the caret parsed, within a bound; what stays unparsed counts as code.
    const tree = ensureSyntaxTree(state, pos, PARSE_BUDGET_MS) ?? syntaxTree(state);
    const token = tree.resolveInner(pos, -1);
    if (/comment|string/.test(token.name))
        return false;
    const line = state.doc.lineAt(pos);
    return !/^\s*#\s*include\s*[<"]/.test(line.text.slice(0, pos - line.from));
}

// C's keywords and the words of the text in one list: each word once, never the word being
// typed itself. A directive (`#inc`) is offered only the directives. The editor's one source of
// completions: the C mode's own list of its words would offer each keyword twice.
function completeC(context) {
    const typed = context.matchBefore(/#?\w+/);
    if (!context.explicit &&
        (!typed || typed.to - typed.from < TYPED_BEFORE_LIST ||
         !inCode(context.state, context.pos)))
        return null;
    const word = typed ? typed.text : '';
    const from = typed ? typed.from : context.pos;
    if (word.startsWith('#'))
        return {
            from,
            options: KEYWORD_OPTIONS.filter((o) => o.label.startsWith('#') && o.label !== word)
        };
    const others = completeAnyWord(context)?.options ?? [];
    const options = [
        ...KEYWORD_OPTIONS.filter((o) => !o.label.startsWith('#') && o.label !== word),
        ...others.filter((o) => !KEYWORD_SET.has(o.label) && o.label !== word),
    ];
    return {from, options};
}

export function cLanguage() {
    return [
        cMode,
        syntaxHighlighting(highlighter),
        // Its keys are the command table's, bound with the editor's (keys.js).
        autocompletion({
            override: [completeC],
            selectOnOpen: false,
            activateOnTyping: true,
            defaultKeymap: false
        }),
    ];
}
