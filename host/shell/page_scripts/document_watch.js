// Tells the host what the editor holds, so that it can mark the window as modified, ask before
// closing, and keep a recovery copy: once when the page has started, then each time the text
// changed and typing paused for half a second, or after at most a second of steady typing.
// Every change of the editor's text fires `input`, typing and the whole-text writes of Load,
// Clear, restore and open alike, so that event is all there is to follow.
// Also gives the host a few verbs on the page: hand over the text, restore it, open a file's
// text, add a log line.
(() => {
  'use strict';
  const editor = document.getElementById('code-input');
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (!editor || !handlers || !handlers.jexDocument) return;
  const host = handlers.jexDocument;

  const QUIET_MS = 500;
  const LONGEST_WAIT_MS = 1000;

  let reported = editor.value;
  let quietTimer = 0;
  let longestTimer = 0;

  const stopWaiting = () => {
    clearTimeout(quietTimer);
    clearTimeout(longestTimer);
    quietTimer = longestTimer = 0;
  };

  // "KIND\nTEXT": the host takes the text as it is, with nothing to decode.
  const report = (kind) => {
    stopWaiting();
    reported = editor.value;
    host.postMessage(kind + '\n' + reported);
  };

  const reportIfChanged = () => {
    if (editor.value === reported) stopWaiting();
    else report('text');
  };

  editor.addEventListener('input', () => {
    clearTimeout(quietTimer);
    quietTimer = setTimeout(reportIfChanged, QUIET_MS);
    if (!longestTimer) longestTimer = setTimeout(reportIfChanged, LONGEST_WAIT_MS);
  });

  const log = (text, kind) => {
    const output = document.getElementById('output');
    const content = document.getElementById('output-content');
    if (!content) return;
    const line = document.createElement('span');
    line.textContent = text + '\n';
    line.className = kind || 'info';
    content.appendChild(line);
    if (output) output.scrollTop = output.scrollHeight;
  };

  window.jexDocument = Object.freeze({
    text() {
      return editor.value;
    },
    restore(text, line) {
      // As one undoable step where the editor's keys script is there (it runs before this one).
      if (window.jexEditor) window.jexEditor.replaceText(text);
      else editor.value = text;
      log(line);
      report('text');
    },
    // A file's text, read by the host, as the page's Load shows it. The editor's history starts
    // here: Undo never brings another document's text back under this file's name.
    open(text, name, size) {
      editor.value = text;
      editor.focus();
      editor.setSelectionRange(0, 0);
      editor.scrollTop = 0;
      editor.scrollLeft = 0;
      editor.dispatchEvent(new Event('input', { bubbles: true }));
      editor.dispatchEvent(new Event('text-replaced', { bubbles: true }));
      log('📂 Loaded: ' + name + ' (' + size + ' bytes)');
      report('text');
      return editor.value;
    },
    log,
  });

  report('started');
})();
