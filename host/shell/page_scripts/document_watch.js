// Tells the host what the editor holds, so that it can mark the window as modified, ask before
// closing, and keep a recovery copy: once when the page has started, then each time the text
// changed and typing paused for half a second, or after at most a second of steady typing.
// Also gives the host a few verbs on the page: restore the text, add a log line, start Load.
(() => {
  'use strict';
  const editor = document.getElementById('code-input');
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (!editor || !handlers || !handlers.jexDocument) return;
  const host = handlers.jexDocument;

  const POLL_MS = 100;
  const QUIET_MS = 500;
  const LONGEST_WAIT_MS = 1000;

  let reported = editor.value;
  let seen = reported;
  let changedAt = 0;
  let waitingSince = 0;

  const report = (kind) => {
    reported = editor.value;
    seen = reported;
    waitingSince = 0;
    host.postMessage(JSON.stringify({ kind, text: reported }));
  };

  // Typing fires input events, but the page's own Load and Clear set the value from script,
  // which fires none: so the value itself is watched.
  setInterval(() => {
    const now = Date.now();
    const value = editor.value;
    if (value !== seen) {
      seen = value;
      changedAt = now;
      if (!waitingSince) waitingSince = now;
    }
    if (value === reported) {
      waitingSince = 0;
      return;
    }
    if (now - changedAt >= QUIET_MS || now - waitingSince >= LONGEST_WAIT_MS) report('text');
  }, POLL_MS);

  const log = (text) => {
    const output = document.getElementById('output');
    const content = document.getElementById('output-content');
    if (!content) return;
    const line = document.createElement('span');
    line.textContent = text + '\n';
    line.className = 'info';
    content.appendChild(line);
    if (output) output.scrollTop = output.scrollHeight;
  };

  window.jexDocument = Object.freeze({
    restore(text, line) {
      // As one undoable step where the editor's keys script is there (it runs before this one).
      if (window.jexEditor) window.jexEditor.replaceText(text);
      else editor.value = text;
      log(line);
      report('text');
    },
    log,
    load() {
      const button = document.getElementById('load-file');
      if (button) button.click();
    },
  });

  report('started');
})();
