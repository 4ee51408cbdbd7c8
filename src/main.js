// JEX Studio page script.
//
// Runs once per page load. Inside the studio window the host places `window.hostBridge`
// before this script runs and every encode and dashboard refresh goes through it; opened
// straight from its folder in a browser there is no bridge, and the page simulates the host
// for its whole life (development mode).
'use strict';

(function() {
// ---------------------------------------------------------------------------------------
// Fixed texts and timings

const VERSION_BANNER = 'JEX Studio v3.0 — Ready';
const AUTHORS = 'Master Programmers: Tavik + Pelko';
const SHORTCUTS_HINT = 'Shortcuts: Cmd+Enter = Encode, Cmd+R = Run';

const EXAMPLE_PROGRAM = [
    '#include <stdio.h>',
    '',
    'int fibonacci(int n) {',
    '    if (n <= 1) return n;',
    '    return fibonacci(n-1) + fibonacci(n-2);',
    '}',
    '',
    'int main() {',
    '    printf("fib(35) = %d\\n", fibonacci(35));',
    '    return 0;',
    '}',
].join('\n');

const DEV_ENCODE_DELAY_MS = 500;
const BENCH_PAUSE_MS = 800;
const DASHBOARD_PERIOD_MS = 30000;
const WATCH_PERIOD_MS = 500;

const DEV_BINARY_SIZE = 55192;
const CLUSTER_NODE_TOTAL = 9;
const DEV_GFLOPS = '121.5';
const UNKNOWN_VALUE = 'n/a';

// Development-mode encoder estimates.
const FUNCTION_PATTERN = /\b(int|void|float|double|char)\s+\w+\s*\(/;
const LOOP_PATTERN = /\b(for|while)\s*\(/;

// Report families, in the order they are printed. `label` is padded to the report column.
const REPORT_FAMILIES = [
    {label: 'Loops', pattern: /\b(for|while)\s*\(/, note: ' (vectorizable)'},
    {label: 'Arrays', pattern: /\[.*\]/, note: ''},
    {label: 'Math', pattern: /\b(sqrt|sin|cos|tan|exp|log|pow)\b/, note: ' (SIMD candidates)'},
    {label: 'I/O', pattern: /\b(printf|scanf|fopen)\b/, note: ' (KORL candidates)'},
    {label: 'Alloc', pattern: /\b(malloc|calloc|free)\b/, note: ''},
    {label: 'Branches', pattern: /\bif\s*\(/, note: ''},
];
const REPORT_HIGH_POTENTIAL_ABOVE = 3;

// The benchmark table is a fixed reference, not a measurement of the current source.
const BENCH_RUNS = 5;
const BENCH_TABLE = [
    ['\n📊 Benchmark Results (' + BENCH_RUNS + ' runs):', 'success'],
    ['  (reference figures, not measured on this source)', 'dim'],
    ['\n  Metric           C (clang -O2)     JEX .v            Change', 'dim'],
    [
        '  ' +
            '─'.repeat(16) + '  ' +
            '─'.repeat(17) + ' ' +
            '─'.repeat(17) + ' ' +
            '─'.repeat(8),
        'dim'
    ],
    ['  Binary size      33,192            55,192            +66.3%', 'dim'],
    ['  Runtime (avg)    2.31ms            1.89ms            -18.2%', undefined],
    ['\n  ⚡ JEX is 18.2% faster than clang -O2', 'success'],
];

const GFLOPS_MARKER = /GPU_BENCH: ([\d.]+) GFLOPS/;

// ---------------------------------------------------------------------------------------
// Mode, state and element handles

// Taken once: the mode never changes after start.
const bridge = window.hostBridge;
const invoke = bridge && typeof bridge.invoke === 'function' ? bridge.invoke.bind(bridge) : null;

let isWatching = false;
let watchInterval = null;
let lastCode = '';

const byId = (id) => document.getElementById(id);
const codeInput = byId('code-input');
const outputArea = byId('output');
const outputDiv = byId('output-content');
const statusText = byId('status-text');
const compileTime = byId('compile-time');
const binarySize = byId('binary-size');
const nodeList = byId('node-list');
const clusterCount = byId('cluster-count');
const gpuGflops = byId('gpu-gflops');
const cacheSize = byId('cache-size');

// ---------------------------------------------------------------------------------------
// The editor
//
// Every script of this page's world reaches the editor through `window.jexEditor` only, never
// through the text area's `value`: `text()`, `setText(text, {undoable, keepPlace})`,
// `onChange(listener)` and `focus()`. Here it stands over the plain text area; in the studio the
// code editor, which starts after this script, takes the text area's place with `attach()`.
// The events the page and the editor fire are listed in docs/architecture.md ("The page's
// events"): a whole-text replace fires `input`, then `text-replaced`, on the text area, once
// each, and only here.
const editor = (() => {
    let current = {
        text: () => codeInput.value,
        setText: (text) => {
            codeInput.value = text;
        },
        focus: () => codeInput.focus(),
    };
    const listeners = [];
    const fire = (name) => codeInput.dispatchEvent(new Event(name, {bubbles: true}));
    // Typing in the plain text area fires `input` itself; the code editor says so through the
    // function `attach` gives it.
    codeInput.addEventListener('input', () => listeners.forEach((listener) => listener()));

    const api = {
        text: () => current.text(),
        // The whole text replaced. `undoable`: one step of the editor's undo history, so Undo
        // brings back the text replaced; otherwise a new history begins. `keepPlace`: the caret
        // stays on its line and the view where it was.
        setText(text, {undoable = false, keepPlace = false} = {}) {
            current.setText(String(text).replace(/\r\n?/g, '\n'), {undoable, keepPlace});
            fire('input');
            fire('text-replaced');
        },
        onChange(listener) { listeners.push(listener); },
        focus: () => current.focus(),
        // `backend` ({text(), setText(text, {undoable, keepPlace}), focus()}) holds the text from
        // now on. Gives `changed`, to call after each change the backend made by itself, and
        // `setText`, which acts only while this backend is the page's editor.
        attach(backend) {
            current = backend;
            return {
                changed: () => fire('input'),
                setText: (text, options) => current === backend && api.setText(text, options),
            };
        },
    };
    return Object.freeze(api);
})();
window.jexEditor = editor;

// ---------------------------------------------------------------------------------------
// Status line and log

function setStatus(text, className) {
    statusText.textContent = text;
    if (className) {
        statusText.className = className;
    } else {
        statusText.removeAttribute('class');
    }
}

// Outside output lands here; it is always set as text, never parsed as markup.
function appendOutput(text, className) {
    const line = document.createElement('span');
    line.textContent = text + '\n';
    if (className)
        line.className = className;
    outputDiv.appendChild(line);
    // The new line in view: its end, unless it is taller than the log, whose start then shows
    // (a failure with sixty errors shows the first).
    const lineTop = line.getBoundingClientRect().top - outputArea.getBoundingClientRect().top +
        outputArea.scrollTop;
    outputArea.scrollTop = Math.min(lineTop, outputArea.scrollHeight - outputArea.clientHeight);
}

function clearOutput() { outputDiv.replaceChildren(); }

// The one log writer for the shell's scripts too: they run in a script world of their own, which
// cannot call this one, and ask with `jex-page:log` (detail JSON {"line", "kind"}; kind `info`
// unless given). A line that is no text is not written.
document.addEventListener('jex-page:log', (event) => {
    let request = null;
    try {
        request = JSON.parse(event.detail);
    } catch (ignored) {
        return;
    }
    if (request && typeof request.line === 'string' && request.line)
        appendOutput(request.line, typeof request.kind === 'string' && request.kind || 'info');
});

// ---------------------------------------------------------------------------------------
// Encode operation

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Seconds since `startMs`, one decimal, a half rounding up.
function elapsedSince(startMs) {
    const tenths = Math.round((performance.now() - startMs) / 100);
    return (tenths / 10).toFixed(1);
}

// The bridge rejects with the host's plain text; tolerate an Error wrapper all the same.
function rejectionText(reason) {
    if (typeof reason === 'string')
        return reason;
    if (reason instanceof Error)
        return reason.message;
    return String(reason);
}

// What the studio's host says beside an encode's answer, never in it: its bridge hands these
// over as `jex-bridge:notes` just before it settles the call, so the encode that awaits the
// answer takes them first. `warnings`: what a successful encoder run printed on standard error;
// `source_name`: the open document's name, shown where a location names the scratch copy;
// `notice`: a line of the studio's own. Each member only when there is something to say.
let answerNotes = null;
document.addEventListener('jex-bridge:notes', (event) => {
    try {
        const notes = JSON.parse(event.detail);
        answerNotes = notes && typeof notes === 'object' ? notes : null;
    } catch (ignored) {
        answerNotes = null;
    }
});

function takeNotes() {
    const notes = answerNotes || {};
    answerNotes = null;
    const text = (value) => (typeof value === 'string' ? value : '');
    return {
        warnings: text(notes.warnings),
        sourceName: text(notes.source_name),
        notice: text(notes.notice)
    };
}

// A log line that holds the encoder's diagnostics: it says so with `event` carrying the text,
// so that their locations become links and marks in the editor. With a document, those that
// name the scratch copy show the document's name; the line's tooltip keeps the text as printed.
function appendDiagnostics(prefix, text, className, event, sourceName) {
    appendOutput(prefix + text, className);
    const line = outputDiv.lastElementChild;
    if (sourceName) {
        line.dataset.sourceName = sourceName;
        line.title = prefix + text;
    }
    line.dispatchEvent(new CustomEvent(event, {bubbles: true, detail: text}));
}

// The failure's log line says so with an `action-failure` carrying the host's text.
function reportEncodeFailure(text, notes = {}) {
    setStatus('Failed', 'error');
    appendDiagnostics('Error: ', text, 'error', 'action-failure', notes.sourceName);
    if (notes.notice)
        appendOutput(notes.notice, 'warn');
}

// The warnings of the newest successful encode, shown below what its action printed.
let newestWarnings = null;

// "⚠ 2 warnings": the lines that say "warning:"; output without any is still shown.
function warningsHeading(text) {
    const count = text.split('\n').filter((line) => /\bwarning:/.test(line)).length;
    if (count === 0)
        return '\n⚠ The encoder also said:';
    return '\n⚠ ' + count + (count === 1 ? ' warning' : ' warnings');
}

function showWarnings(encode) {
    if (!newestWarnings || newestWarnings.encode !== encode || !isNewest(encode))
        return;
    const {text, sourceName} = newestWarnings;
    newestWarnings = null;
    appendOutput(warningsHeading(text), 'warn');
    appendDiagnostics('', text.replace(/\n$/, ''), 'warn', 'action-warnings', sourceName);
}

// Every encode takes a number and only the newest one shows its answer: Watch starts a new
// encode while an older one may still be out, and an older failure that answers late must
// not land in the log, the status or the editor's marks after the newer result.
let newestEncode = 0;
const isNewest = (encode) => encode === newestEncode;

async function encodeThroughHost(source, encode) {
    setStatus('Transpiling...', 'running');
    const start = performance.now();
    let answer;
    try {
        answerNotes = null;  // any left by a call that was not an encode
        answer = await invoke('transpile_code', {input: source});
    } catch (reason) {
        const notes = takeNotes();
        if (isNewest(encode))
            reportEncodeFailure(rejectionText(reason), notes);
        return undefined;
    }
    const notes = takeNotes();
    if (!isNewest(encode))
        return undefined;
    compileTime.textContent = elapsedSince(start) + 's';
    setStatus('Complete', 'success');
    let result;
    try {
        result = JSON.parse(answer);
    } catch (parseError) {
        reportEncodeFailure(String(parseError), notes);
        return undefined;
    }
    if (notes.warnings)
        newestWarnings = {encode, text: notes.warnings, sourceName: notes.sourceName};
    if (notes.notice)
        appendOutput(notes.notice, 'warn');
    return result;
}

function isCodeLine(line) {
    const trimmed = line.trim();
    return trimmed !== '' && !trimmed.startsWith('//') && !trimmed.startsWith('#');
}

async function simulateEncode(source, encode) {
    setStatus('Transpiling (dev mode)...', 'running');
    const start = performance.now();
    await delay(DEV_ENCODE_DELAY_MS);
    if (!isNewest(encode))
        return undefined;

    const lines = source.split('\n').filter(isCodeLine);
    const functions = lines.filter((line) => FUNCTION_PATTERN.test(line)).length;
    const loops = lines.filter((line) => LOOP_PATTERN.test(line)).length;
    const elapsed = elapsedSince(start);

    compileTime.textContent = elapsed + 's (dev)';
    binarySize.textContent = '~55KB (est)';
    setStatus('Complete', 'success');
    return {
        functions,
        loops,
        lines_in: lines.length,
        lines_out: Math.floor(lines.length * 1.2),
        jex_size: Math.floor(source.length * 1.5),
        binary_size: DEV_BINARY_SIZE,
        compile_time: Number(elapsed),
    };
}

// Gives the encoder result, or undefined after reporting a failure or when a later encode
// has started meanwhile (that one reports instead).
function callJEX(source) {
    const encode = ++newestEncode;
    return invoke ? encodeThroughHost(source, encode) : simulateEncode(source, encode);
}

// ---------------------------------------------------------------------------------------
// Editor actions

// "  Label:" padded so that every value starts in the same column.
const summaryLine = (label, value) => '  ' + (label + ':').padEnd(11) + value;

async function handleEncode() {
    const code = editor.text().trim();
    if (!code) {
        appendOutput('Please write C code first.', 'warn');
        return;
    }
    clearOutput();
    appendOutput('⚡ Encoding...', 'info');
    announceAction(code);

    const result = await callJEX(code);
    const encode = newestEncode;
    if (result === undefined || result === null)
        return;

    appendOutput('\n✅ Transpilation complete!', 'success');
    appendOutput('\n' + summaryLine('Functions', result.functions), 'dim');
    appendOutput(summaryLine('Loops', result.loops), 'dim');
    appendOutput(summaryLine('Lines', result.lines_in + ' C → ' + result.lines_out + ' .v'), 'dim');
    appendOutput(summaryLine('.jex', result.jex_size + ' bytes'), 'dim');
    appendOutput(summaryLine('Binary', result.binary_size + ' bytes'), 'dim');
    appendOutput(summaryLine('Time', result.compile_time + 's'), 'dim');
    appendOutput('\n💡 Run, bench, or watch to continue.', 'info');
    cacheSize.textContent = '1 entry';
    showWarnings(encode);
}

async function handleRun() {
    const code = editor.text().trim();
    if (!code)
        return;
    clearOutput();
    appendOutput('▶ Running...', 'info');
    announceAction(code);

    const result = await callJEX(code);
    const encode = newestEncode;
    if (result === undefined)
        return;

    appendOutput('\n💻 Program output:', 'info');
    appendOutput('  (simulated — compile with JEX CLI for real output)', 'dim');
    showWarnings(encode);
}

// Replaces the editor's whole text (Load, Clear) as one step of its undo history, so Undo
// brings back the text a Clear or a Load replaced.
function replaceEditorText(text) {
    editor.setText(text, {undoable: true});
    editor.focus();
}

// An action that sends or reads the editor's text says so, with the text, on the editor.
function announceAction(code) {
    codeInput.dispatchEvent(new CustomEvent('action-start', {bubbles: true, detail: code}));
}

function handleLoadFile() {
    const picker = document.createElement('input');
    picker.type = 'file';
    picker.accept = '.c,.h';
    picker.addEventListener('change', () => {
        const file = picker.files[0];
        if (!file)
            return;
        const reader = new FileReader();
        reader.addEventListener('load', () => {
            replaceEditorText(reader.result);
            appendOutput('📂 Loaded: ' + file.name + ' (' + file.size + ' bytes)', 'info');
        });
        reader.readAsText(file, 'UTF-8');
    });
    picker.click();
}

function handleClearCode() {
    replaceEditorText('');
    clearOutput();
    setStatus('Ready');
    compileTime.textContent = '';
    binarySize.textContent = '';
}

// ---------------------------------------------------------------------------------------
// Report and Bench

const reportLine = (label, value) => '  ' + (label + ':').padEnd(10) + value;

function handleReport() {
    const code = editor.text().trim();
    if (!code)
        return;
    clearOutput();
    appendOutput('🔍 Optimization Analysis...', 'info');
    announceAction(code);

    // Blank lines count here, unlike in the encoder estimate.
    const lines = code.split('\n').filter((line) => {
        const trimmed = line.trim();
        return !trimmed.startsWith('//') && !trimmed.startsWith('#');
    });
    const counts =
        REPORT_FAMILIES.map((family) => lines.filter((line) => family.pattern.test(line)).length);
    const total = counts.reduce((sum, count) => sum + count, 0);

    appendOutput('\n📊 JEX v3.0 — Optimization Report', 'success');
    appendOutput(
        '\n  File: <input> (' + code.length + ' chars, ' + lines.length + ' lines)', 'dim');
    REPORT_FAMILIES.forEach((family, i) => {
        appendOutput(reportLine(family.label, counts[i]) + family.note, 'dim');
    });
    appendOutput('\n  Total optimization targets: ' + total, 'info');
    if (total > REPORT_HIGH_POTENTIAL_ABOVE) {
        appendOutput('  ⚡ High optimization potential — recommend encode + bench', 'success');
    }
}

async function handleBench() {
    const code = editor.text().trim();
    if (!code)
        return;
    clearOutput();
    appendOutput('📊 Benchmarking...', 'info');
    announceAction(code);
    setStatus('Benchmarking...', 'running');

    // A failed encode has already said so; a table after it would read as a success.
    const result = await callJEX(code);
    if (result === undefined)
        return;
    const encode = newestEncode;

    await delay(BENCH_PAUSE_MS);
    if (!isNewest(encode))
        return;
    for (const [text, className] of BENCH_TABLE)
        appendOutput(text, className);
    showWarnings(encode);
    setStatus('Benchmark complete', 'success');
}

// ---------------------------------------------------------------------------------------
// Dashboard

function showDevDashboard() {
    clusterCount.textContent = String(CLUSTER_NODE_TOTAL);
    nodeList.textContent = CLUSTER_NODE_TOTAL + '/' + CLUSTER_NODE_TOTAL + ' nodes online (dev)';
    gpuGflops.textContent = DEV_GFLOPS;
}

// A failed call leaves its figures unknown rather than guessing them.
async function refreshDashboard() {
    if (!invoke) {
        showDevDashboard();
        return;
    }

    let clusterAnswer;
    try {
        clusterAnswer = await invoke('get_cluster_status', {});
    } catch (ignored) {
        clusterCount.textContent = UNKNOWN_VALUE;
        nodeList.textContent = 'node status unavailable';
        gpuGflops.textContent = UNKNOWN_VALUE;
        return;
    }
    const online =
        String(clusterAnswer).split('\n').filter((line) => line.includes('ONLINE')).length;
    clusterCount.textContent = String(online);
    nodeList.textContent = online + '/' + CLUSTER_NODE_TOTAL + ' nodes online';

    let benchAnswer;
    try {
        benchAnswer = await invoke('run_gpu_benchmark', {});
    } catch (ignored) {
        gpuGflops.textContent = UNKNOWN_VALUE;
        return;
    }
    const marker = GFLOPS_MARKER.exec(String(benchAnswer));
    if (marker)
        gpuGflops.textContent = marker[1];
}

// ---------------------------------------------------------------------------------------
// Watch mode: compare the whole editor text on a timer, encode whenever it changed.

function watchTick() {
    const current = editor.text();
    if (current === lastCode)
        return;
    lastCode = current;
    handleEncode();
}

function toggleWatch() {
    isWatching = !isWatching;
    if (isWatching) {
        lastCode = editor.text();
        watchInterval = setInterval(watchTick, WATCH_PERIOD_MS);
        setStatus('👁 Watching (Ctrl+C to stop)', 'running');
        appendOutput('👁 Watch mode active — auto-recompiling on change...', 'info');
    } else {
        clearInterval(watchInterval);
        watchInterval = null;
        setStatus('Ready');
        appendOutput('Watch mode stopped.', 'dim');
    }
}

// ---------------------------------------------------------------------------------------
// Keyboard shortcuts, on the whole document so they work inside the editor too.

function handleShortcut(event) {
    if (!event.metaKey && !event.ctrlKey)
        return;
    if (event.key === 'Enter') {
        event.preventDefault();
        handleEncode();
    } else if (event.key === 'r') {
        event.preventDefault();
        handleRun();
    }
}

// ---------------------------------------------------------------------------------------
// The divider between the editor and the output
//
// The two panels start equal. Dragging the boundary between them moves it, so that long source
// lines fit without narrowing the log to nothing; a double-click puts it back in the middle. Its
// look, and its absence in the narrow layout, are in styles.css.

// Neither panel is dragged narrower than this.
const MIN_PANEL_WIDTH = 240;

function addPanelDivider() {
    const main = document.querySelector('.main');
    const editorPanel = document.querySelector('.main > .editor-panel');
    if (!main || !editorPanel)
        return;

    const handle = document.createElement('div');
    handle.className = 'panel-divider';
    // A pointer affordance only: the keyboard order and what assistive technology reads stay
    // as they were.
    handle.setAttribute('aria-hidden', 'true');
    handle.title = 'Drag to resize; double-click to reset';
    editorPanel.appendChild(handle);

    // The editor's share of the width, from 0 to 1; both shares are flex-grow factors over a
    // zero basis, so the panels split the room in that proportion.
    function setShare(share) {
        main.style.setProperty('--editor-share', String(share));
        main.style.setProperty('--output-share', String(1 - share));
    }

    function reset() {
        main.style.removeProperty('--editor-share');
        main.style.removeProperty('--output-share');
    }

    function shareAt(clientX) {
        const box = main.getBoundingClientRect();
        if (box.width <= 2 * MIN_PANEL_WIDTH)
            return 0.5;
        const x =
            Math.min(Math.max(clientX - box.left, MIN_PANEL_WIDTH), box.width - MIN_PANEL_WIDTH);
        return x / box.width;
    }

    let dragging = null;

    handle.addEventListener('pointerdown', (event) => {
        if (event.button !== 0)
            return;
        event.preventDefault();
        handle.setPointerCapture(event.pointerId);
        dragging = event.pointerId;
        handle.classList.add('dragging');
        document.body.classList.add('panel-divider-dragging');
    });

    handle.addEventListener('pointermove', (event) => {
        if (event.pointerId !== dragging)
            return;
        setShare(shareAt(event.clientX));
    });

    function stop(event) {
        if (event.pointerId !== dragging)
            return;
        dragging = null;
        handle.classList.remove('dragging');
        document.body.classList.remove('panel-divider-dragging');
    }
    handle.addEventListener('pointerup', stop);
    handle.addEventListener('pointercancel', stop);

    handle.addEventListener('dblclick', (event) => {
        event.preventDefault();
        reset();
    });
}

// ---------------------------------------------------------------------------------------
// Start-up

byId('encode-btn').addEventListener('click', () => handleEncode());
byId('run-btn').addEventListener('click', () => handleRun());
byId('bench-btn').addEventListener('click', () => handleBench());
byId('report-btn').addEventListener('click', () => handleReport());
byId('load-file').addEventListener('click', () => handleLoadFile());
byId('clear-code').addEventListener('click', () => handleClearCode());
byId('watch-toggle').addEventListener('change', () => toggleWatch());
document.addEventListener('keydown', handleShortcut);
addPanelDivider();

refreshDashboard();
setInterval(refreshDashboard, DASHBOARD_PERIOD_MS);

editor.setText(EXAMPLE_PROGRAM);

console.log(VERSION_BANNER);
console.log(AUTHORS);
console.log(SHORTCUTS_HINT);
})();
