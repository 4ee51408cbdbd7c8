// Records what the page script finds when it starts, for the shell's end-to-end tests.
window.probe = {
    bridgeAtStart: typeof window.hostBridge,
    invokeAtStart: typeof (window.hostBridge && window.hostBridge.invoke),
    inlineScriptRan: window.inlineScriptRan === true,
    versionAtStart: null,
};
window.hostBridge.invoke('get_jex_version')
    .then(
        (version) => {
            window.probe.versionAtStart = version;
        },
        (error) => {
            window.probe.versionAtStart = 'rejected: ' + error;
        });
