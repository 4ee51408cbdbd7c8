// C for the editor: colours, indentation and the words offered for completion.
//
// The C mode of the legacy modes (a stream tokenizer) rather than the full C++ parser: measured
// in bench/RESULTS.md ("The editor's C language"), it is a fraction of the bundle and of the
// start-up, and gives what the editor shows (comments, strings, numbers, keywords, types,
// preprocessor lines, brackets outside comments and strings, indentation after `{` and `}`).
import {completeAnyWord, completeFromList} from '@codemirror/autocomplete';
import {StreamLanguage, syntaxHighlighting} from '@codemirror/language';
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

const cMode = StreamLanguage.define(c);

export function cLanguage() {
    return [
        cMode,
        syntaxHighlighting(highlighter),
        // Each source on its own: a list given as the value would be taken for the options.
        cMode.data.of({
            autocomplete: completeFromList(KEYWORDS.map((label) => ({label, type: 'keyword'}))),
        }),
        cMode.data.of({autocomplete: completeAnyWord}),
    ];
}
