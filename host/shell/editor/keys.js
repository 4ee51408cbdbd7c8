// The editor's keys, bound from the studio's command table (../commands/commands.json), which the
// menus and the shortcuts window read too: the editor binds exactly the keys of the table's rows
// that are the editor's. The completion list's keys come first, since they act only while it is
// open.
import {Prec} from '@codemirror/state';
import {keymap} from '@codemirror/view';

import table from '../commands/commands.json';

import {COMMANDS} from './commands.js';

const COMPLETION_GROUP = 'Completion list';

function commandNamed(name) {
    if (!Object.hasOwn(COMMANDS, name) || typeof COMMANDS[name] !== 'function')
        throw new Error('the command table names no editor command ' + name);
    return COMMANDS[name];
}

// Each key of each row the editor binds, with Shift and the row's `shift` command where it has
// one: [{key, command}].
export function boundKeys() {
    const keys = [];
    for (const row of table.commands) {
        if (row.owner !== 'editor' || row.bound === false)
            continue;
        for (const key of row.keys ?? []) {
            keys.push({key, command: row.id, group: row.group});
            if (row.shift)
                keys.push({key: 'Shift-' + key, command: row.shift, group: row.group});
        }
    }
    return keys;
}

function bindingsOf(keys) {
    return keys.map(({key, command}) => ({key, run: commandNamed(command), preventDefault: true}));
}

export function editorKeys() {
    const keys = boundKeys();
    const completion = keys.filter((entry) => entry.group === COMPLETION_GROUP);
    const rest = keys.filter((entry) => entry.group !== COMPLETION_GROUP);
    return [
        Prec.highest(keymap.of(bindingsOf(completion))), Prec.high(keymap.of(bindingsOf(rest)))
    ];
}
