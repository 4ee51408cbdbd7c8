// Takes screenshots of the page for a visual check; not part of the test run.
// Usage: node screenshots.js [output folder, default /tmp/jex-page-shots]
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const {chromium} = require('playwright-core');
const {PAGE_URL, CHROMIUM_PATH, CHROMIUM_ARGS} = require('./harness');

const SHOTS = [
    {name: 'wide-1400x900', viewport: {width: 1400, height: 900}, action: 'encode'},
    {name: 'wide-report-1400x900', viewport: {width: 1400, height: 900}, action: 'bench'},
    {name: 'narrow-768x900', viewport: {width: 768, height: 900}, action: 'encode'},
    {name: 'narrow-empty-600x800', viewport: {width: 600, height: 800}, action: 'clear'},
];

async function main() {
    const outDir = process.argv[2] || '/tmp/jex-page-shots';
    fs.mkdirSync(outDir, {recursive: true});
    const browser = await chromium.launch({executablePath: CHROMIUM_PATH, args: CHROMIUM_ARGS});
    try {
        for (const {name, viewport, action} of SHOTS) {
            const page = await browser.newPage({viewport});
            await page.goto(PAGE_URL);
            if (action === 'encode') {
                await page.click('#encode-btn');
                await page.waitForSelector('#output-content > :nth-child(9)');
            } else if (action === 'bench') {
                await page.click('#bench-btn');
                await page.waitForFunction(
                    () => document.getElementById('status-text').textContent ===
                        'Benchmark complete');
                await page.hover('#report-btn');
            } else if (action === 'clear') {
                await page.click('#clear-code');
                await page.click('#encode-btn');
            }
            const file = path.join(outDir, name + '.png');
            await page.screenshot({path: file});
            console.log(file);
            await page.close();
        }
    } finally {
        await browser.close();
    }
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
