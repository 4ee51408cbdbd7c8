// The divider between the editor and the output.
//
// The two panels start equal. Dragging the boundary between them moves it, so that long source
// lines fit without narrowing the log to nothing; a double-click puts it back in the middle. The
// boundary is a thin handle laid over the editor panel's right border, so the layout itself is
// unchanged until it is dragged. In the narrow layout, where the panels are stacked, the handle
// is hidden and a share set earlier has no effect.
(function() {
'use strict';

const main = document.querySelector('.main');
const editorPanel = document.querySelector('.main > .editor-panel');
const outputPanel = document.querySelector('.main > .output-panel');
if (!main || !editorPanel || !outputPanel)
    return;

// The page's narrow layout starts at this width (src/styles.css).
const NARROW_MAX_WIDTH = 768;
// Neither panel is dragged narrower than this.
const MIN_PANEL_WIDTH = 240;
const HANDLE_WIDTH = 8;
const STYLE = `
.main > .editor-panel {
    position: relative;
}
.panel-divider {
    position: absolute;
    top: 0;
    bottom: 0;
    right: -${HANDLE_WIDTH / 2}px;
    width: ${HANDLE_WIDTH}px;
    z-index: 1;
    cursor: col-resize;
    touch-action: none;
}
.panel-divider:hover,
.panel-divider.dragging {
    background: linear-gradient(to right, transparent 3px, var(--accent) 3px,
                                var(--accent) 5px, transparent 5px);
}
body.panel-divider-dragging {
    cursor: col-resize;
    user-select: none;
    -webkit-user-select: none;
}
@media (min-width: ${NARROW_MAX_WIDTH + 1}px) {
    .main > .editor-panel {
        flex-grow: var(--editor-share, 1);
    }
    .main > .output-panel {
        flex-grow: var(--output-share, 1);
    }
}
@media (max-width: ${NARROW_MAX_WIDTH}px) {
    .panel-divider {
        display: none;
    }
}
`;

const style = document.createElement('style');
style.textContent = STYLE;
document.head.appendChild(style);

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
    const x = Math.min(Math.max(clientX - box.left, MIN_PANEL_WIDTH), box.width - MIN_PANEL_WIDTH);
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
})();
