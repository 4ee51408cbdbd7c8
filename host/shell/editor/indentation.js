// A file's own indentation, read from its text when it comes into the editor: tabs, or N blanks a
// level, and how wide a tab shows. Tab, Enter, Shift+Tab and the comment toggle then follow it,
// so a tab-indented file stays tab-indented.

// How wide a tab shows in a file that does not say: the width terminals and printers use.
export const FILE_TAB_SIZE = 8;
// A file with no indented line to go by gets the editor's own four blanks.
const DEFAULT_UNIT = '    ';
// Enough lines to decide; a file of many megabytes is not read to its end.
const LINES_LOOKED_AT = 10000;
const WIDTHS = [2, 3, 4, 8];
// The end of the text a modeline at its end is looked for in.
const MODELINE_TAIL = 2000;

// A vim modeline (`vim: set ts=4 sw=4 noet:`) or an Emacs one (`-*- tab-width: 4;
// indent-tabs-mode: t -*-`) in the first or last lines: what the file says of itself.
function modeline(text, lines) {
    const near = [...lines.slice(0, 5), ...text.slice(-MODELINE_TAIL).split('\n').slice(-5)];
    const said = {};
    for (const line of near) {
        const vim = /\b(?:vim?|ex):\s*(?:set?\s+)?([^:]*)/.exec(line);
        if (vim) {
            for (const option of vim[1].split(/[\s:]+/)) {
                const [name, value] = option.split('=');
                if (['ts', 'tabstop'].includes(name) && Number(value) > 0)
                    said.tabSize = Number(value);
                if (['sw', 'shiftwidth', 'sts', 'softtabstop'].includes(name) && Number(value) > 0)
                    said.width = Number(value);
                if (['et', 'expandtab'].includes(name))
                    said.tabs = false;
                if (['noet', 'noexpandtab'].includes(name))
                    said.tabs = true;
            }
        }
        const emacs = /-\*-(.*)-\*-/.exec(line);
        if (emacs) {
            for (const option of emacs[1].split(';')) {
                const [name, value] = option.split(':').map((part) => part?.trim());
                if (name === 'tab-width' && Number(value) > 0)
                    said.tabSize = Number(value);
                if (['c-basic-offset', 'indent-level'].includes(name) && Number(value) > 0)
                    said.width = Number(value);
                if (name === 'indent-tabs-mode')
                    said.tabs = value !== 'nil';
            }
        }
    }
    for (const key of ['tabSize', 'width'])
        if (said[key] !== undefined)
            said[key] = Math.min(said[key], 16);
    return said;
}

// `{unit, tabSize}`: `unit` is '\t' or a run of blanks. Lines that begin a comment's continuation
// (` * text`) and blank lines say nothing. Tabs win when more lines begin with a tab than with
// blanks; the blanks' width is the step between neighbouring lines seen most often.
export function detectIndentation(text) {
    const lines = text.split('\n', LINES_LOOKED_AT);
    let tabbed = 0;
    let blanked = 0;
    const steps = new Map();
    let previous = 0;
    for (const line of lines) {
        const lead = /^[ \t]*/.exec(line)[0];
        const rest = line.slice(lead.length);
        if (rest === '' || rest.startsWith('*'))
            continue;
        if (lead.startsWith('\t'))
            tabbed += 1;
        else if (lead.length > 0)
            blanked += 1;
        if (lead.includes('\t'))
            continue;
        const step = Math.abs(lead.length - previous);
        previous = lead.length;
        if (WIDTHS.includes(step))
            steps.set(step, (steps.get(step) ?? 0) + 1);
    }
    let width = 0;
    for (const [step, count] of steps)
        if (count > (steps.get(width) ?? 0) || (count === steps.get(width) && step < width))
            width = step;
    const said = modeline(text, lines);
    const tabSize = said.tabSize ?? FILE_TAB_SIZE;
    const tabs = said.tabs ?? (tabbed > blanked);
    if (tabs)
        return {unit: '\t', tabSize};
    const blanks = said.width ?? width;
    return {unit: blanks ? ' '.repeat(blanks) : DEFAULT_UNIT, tabSize};
}
