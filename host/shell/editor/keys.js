// The editor's keys, bound from the table the shortcuts window lists (keys.json).
import {Prec} from '@codemirror/state';
import {keymap} from '@codemirror/view';

import {COMMANDS} from './commands.js';
import table from './keys.json';

export function editorKeys() {
    const bindings = table.keys.filter((entry) => entry.bound !== false).map((entry) => {
        const run = COMMANDS[entry.command];
        if (!run)
            throw new Error('keys.json names no command ' + entry.command);
        return {key: entry.key, run, preventDefault: true};
    });
    return Prec.high(keymap.of(bindings));
}
