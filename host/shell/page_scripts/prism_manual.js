// Prism, embedded after this, colours only what the shell asks it to: it does not look for
// code elements in the page on its own, nor listen for messages.
window.Prism = { manual: true, disableWorkerMessageHandler: true };
