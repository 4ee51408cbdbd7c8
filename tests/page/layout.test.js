// The markup and the style sheet: fixed texts with their exact code points, the example
// program, the colours and the narrow-window layout.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {useBrowser, openPage, text} = require('./harness');

useBrowser();

test(
    'fixed texts use the single code points of the product, without variation selectors',
    async (t) => {
        const page = await openPage(t);
        const cases = [
            ['header h1', '\u26A1 JEX Studio'],
            ['header .version', 'v3.0.0'],
            ['header .badge', 'Master Programmers: Tavik + Pelko'],
            ['.editor-panel .panel-header span', '\u{1F4DD} C Source'],
            ['#load-file', '\u{1F4C2} Load'],
            ['#clear-code', '\u{1F5D1} Clear'],
            ['.output-panel .panel-header span', '\u{1F4E4} Output'],
            ['#encode-btn', '\u26A1 Encode'],
            ['#run-btn', '\u25B6 Run'],
            ['#bench-btn', '\u{1F4CA} Bench'],
            ['#report-btn', '\u{1F50D} Report'],
            ['.watch-label', '\u{1F441} Watch'],
            ['.welcome h2', 'Welcome to JEX Studio'],
            ['.welcome p', 'Write C code on the left, then click \u26A1 Encode to transpile.'],
            ['#status-text', 'Ready'],
        ];
        for (const [selector, expected] of cases) {
            assert.equal((await text(page, selector)).trim(), expected, selector);
        }
        assert.equal(await page.title(), 'JEX Studio \u2014 Quorvane');
        const whole = await page.evaluate(() => document.documentElement.outerHTML);
        assert.ok(
            !whole.includes('\uFE0F') && !whole.includes('\uFE0E'),
            'no variation selector anywhere');
    });

test(
    'tiles, status bar and buttons stand in their fixed order with their starting values',
    async (t) => {
        const page = await openPage(t);
        const tiles = await page.$$eval(
            '.quick-stats > .stat',
            (stats) => stats.map(
                (stat) => [...stat.children].map(
                    (span) => [span.className, span.id, span.textContent])));
        // Development mode fills tiles 1 and 2 at start; the markup's own values show in tile 3.
        assert.deepEqual(tiles, [
            [
                ['stat-icon', '', '\u{1F5A5}'], ['stat-value', 'cluster-count', '9'],
                ['stat-label', '', 'Nodes Online']
            ],
            [
                ['stat-icon', '', '\u26A1'], ['stat-value', 'gpu-gflops', '121.5'],
                ['stat-label', '', 'GPU GFLOPS']
            ],
            [
                ['stat-icon', '', '\u{1F4E6}'], ['stat-value', 'cache-size', '...'],
                ['stat-label', '', 'Cache']
            ],
        ]);
        const bar = await page.$$eval(
            'footer .status-bar > span',
            (spans) => spans.map((span) => span.id || span.className + ':' + span.textContent));
        assert.deepEqual(bar, [
            'status-text', 'separator:|', 'compile-time', 'separator:|', 'binary-size',
            'separator:|', 'node-list'
        ]);
        const buttons = await page.$$eval(
            '.output-panel .panel-header > *',
            (items) => items.map((item) => item.id || item.className));
        assert.deepEqual(
            buttons, ['', 'encode-btn', 'run-btn', 'bench-btn', 'report-btn', 'watch-label']);
        assert.equal(await page.getAttribute('#encode-btn', 'class'), 'primary');
        assert.equal(await page.isChecked('#watch-toggle'), false);
        // The log lies inside the welcome block, below the tiles.
        assert.equal(
            await page.$eval(
                '#output-content',
                (el) => el.parentElement.className + '>' + el.previousElementSibling.className),
            'welcome>quick-stats');
    });

test('the editor starts with the example program, which the placeholder repeats', async (t) => {
    const page = await openPage(t);
    const source = await page.inputValue('#code-input');
    const lines = source.split('\n');
    assert.equal(source.length, 189);
    assert.equal(lines.length, 11);
    assert.ok(!source.includes('\t') && !source.endsWith('\n'));
    assert.equal(lines[0], '#include <stdio.h>');
    assert.equal(lines[8], '    printf("fib(35) = %d\\n", fibonacci(35));');

    const placeholder = await page.getAttribute('#code-input', 'placeholder');
    assert.deepEqual(
        placeholder.split('\n').slice(0, 2),
        ['// Write C code here, or load a .c file...', '// Example:']);
    assert.equal(placeholder.split('\n').slice(2).join('\n'), source);
});

test('custom colours reach the page, the log classes and the status classes', async (t) => {
    const page = await openPage(t);
    const colours = await page.evaluate(() => {
        const colourOf = (el) => getComputedStyle(el).color;
        const log = document.getElementById('output-content');
        const result = {body: getComputedStyle(document.body).backgroundColor, log: {}, status: {}};
        for (const name of ['success', 'error', 'warn', 'info', 'dim', '']) {
            const span = document.createElement('span');
            if (name)
                span.className = name;
            log.appendChild(span);
            result.log[name || 'none'] = colourOf(span);
            span.remove();
        }
        const status = document.getElementById('status-text');
        for (const name of ['running', 'success', 'error', '']) {
            status.className = name;
            result.status[name || 'none'] = colourOf(status);
        }
        return result;
    });
    assert.equal(colours.body, 'rgb(13, 17, 23)');
    assert.deepEqual(colours.log, {
        success: 'rgb(63, 185, 80)',
        error: 'rgb(248, 81, 73)',
        warn: 'rgb(210, 153, 29)',
        info: 'rgb(88, 166, 255)',
        dim: 'rgb(139, 148, 158)',
        none: 'rgb(201, 209, 217)',
    });
    assert.deepEqual(colours.status, {
        running: 'rgb(210, 153, 29)',
        success: 'rgb(63, 185, 80)',
        error: 'rgb(248, 81, 73)',
        none: 'rgb(139, 148, 158)',
    });
});

test('a hovered Encode button keeps its green border; other buttons take the accent', async (t) => {
    const page = await openPage(t);
    const hovered = async (selector) => {
        await page.hover(selector);
        return page.$eval(selector, (el) => {
            el.getAnimations().forEach((animation) => animation.finish());
            const style = getComputedStyle(el);
            return [style.backgroundColor, style.borderTopColor, style.color];
        });
    };
    assert.deepEqual(
        await hovered('#encode-btn'),
        ['rgb(46, 160, 67)', 'rgb(46, 160, 67)', 'rgb(255, 255, 255)']);
    assert.deepEqual(
        await hovered('#run-btn'), ['rgb(33, 38, 45)', 'rgb(88, 166, 255)', 'rgb(201, 209, 217)']);
});

test(
    'panels stand side by side above 768px and stack, half height each, at 768px or less',
    async (t) => {
        const cases = [
            {width: 1400, stacked: false, tileGap: '32px', equalWidths: true},
            // Just above the limit the tile row's minimum width makes the output panel the wider.
            {width: 769, stacked: false, tileGap: '32px', equalWidths: false},
            {width: 768, stacked: true, tileGap: '8px'},
            {width: 420, stacked: true, tileGap: '8px'},
        ];
        for (const {width, stacked, tileGap, equalWidths} of cases) {
            const page = await openPage(t, {viewport: {width, height: 900}});
            const geometry = await page.evaluate(() => {
                const box = (selector) => document.querySelector(selector).getBoundingClientRect();
                const main = box('.main');
                const editor = box('.editor-panel');
                const output = box('.output-panel');
                const stats = getComputedStyle(document.querySelector('.quick-stats'));
                return {
                    main: {height: main.height, width: main.width},
                    editor: {
                        top: editor.top,
                        left: editor.left,
                        width: editor.width,
                        height: editor.height
                    },
                    output: {
                        top: output.top,
                        left: output.left,
                        width: output.width,
                        height: output.height
                    },
                    gap: stats.columnGap,
                    wrap: stats.flexWrap,
                };
            });
            const label = `width ${width}`;
            if (stacked) {
                assert.ok(
                    geometry.output.top >= geometry.editor.top + geometry.editor.height - 1, label);
                assert.ok(Math.abs(geometry.editor.height - geometry.main.height / 2) <= 1, label);
                assert.ok(Math.abs(geometry.output.height - geometry.main.height / 2) <= 1, label);
                assert.equal(geometry.wrap, 'wrap', label);
            } else {
                assert.equal(geometry.output.top, geometry.editor.top, label);
                assert.ok(
                    geometry.output.left >= geometry.editor.left + geometry.editor.width - 1,
                    label);
                if (equalWidths)
                    assert.ok(Math.abs(geometry.editor.width - geometry.output.width) <= 1, label);
            }
            assert.equal(geometry.gap, tileGap, label);
        }
    });

test('only the output area scrolls, and each appended line is brought into view', async (t) => {
    const page = await openPage(t, {viewport: {width: 1000, height: 600}});
    // An empty editor makes every Encode append one warning without clearing the log.
    await page.fill('#code-input', '');
    for (let i = 0; i < 30; i++)
        await page.click('#encode-btn');
    const scroll = await page.evaluate(() => {
        const output = document.getElementById('output');
        const last =
            document.getElementById('output-content').lastElementChild.getBoundingClientRect();
        const area = output.getBoundingClientRect();
        return {
            lines: document.getElementById('output-content').children.length,
            scrolls: output.scrollHeight > output.clientHeight,
            lastVisible: last.bottom <= area.bottom + 1 && last.top >= area.top,
            pageScrolls: document.scrollingElement.scrollHeight > window.innerHeight,
            headerTop: document.querySelector('header').getBoundingClientRect().top,
            footerBottom: document.querySelector('footer').getBoundingClientRect().bottom,
        };
    });
    assert.equal(scroll.lines, 30);
    assert.equal(scroll.scrolls, true);
    assert.equal(scroll.lastVisible, true);
    assert.equal(scroll.pageScrolls, false);
    assert.equal(scroll.headerTop, 0);
    assert.equal(scroll.footerBottom, 600);
});
