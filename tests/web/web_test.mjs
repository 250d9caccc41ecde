// The browser build in a real headless Chromium, driven by puppeteer-core:
//   node web_test.mjs WEB_BUILD_DIR RUNNER DATA_DIR REPLAY_DIR TITLE_PNG QUESTION_PNG
// TITLE_PNG is the desktop build's title (the README's picture), QUESTION_PNG its start-up
// question, both 640x480.
// 1. At the page's own pace: the question drawn in the canvas as the desktop draws it and
//    answered No with a key, the sound notice until that first key, the title's frame as
//    the desktop build draws it, which keys the page cancels (the game's) and which it
//    leaves to the browser, no touch controls without touch, the menu, EASY with its
//    music arriving late, a walk, a gamepad that turns up late, the frame rate and CPU
//    (printed), Escape ending the game and every key the browser's after that.
// 2. Yes to the question puts the page in full screen. The three EASY clearing replays
//    from the logo on, fed through the page's keyboard one frame at a time (a per-frame
//    hook, a fixed seed, faster than the clock): the state at the first clear and at the
//    results must be the headless runner's for the same script. "Play again" after
//    Escape, with the save kept.
// 3. The results page's score in the save survives a reload and a browser restart.
// 4. Each failure said in words: a file that fails to load, is cut short or damaged, no
//    WebAssembly, no WebGL, no IndexedDB and data cut short in the music (the game
//    plays on in both), JavaScript off.
// 5. At 1.5 Mbit/s: the question within 8 s, the progress in bytes and percent, the
//    music after it. 6. A gamepad's first button as the gesture for the sound.
// 7. A 390x844 touch screen: the layout, a tap on the question, the touch controls
//    through the menu into a stage, two thumbs walking and jumping at once.
// Any console error or page error fails the test.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [webDir, runner, dataDir, replayDir, referenceTitle, referenceQuestion] = process.argv.slice(2).map((arg) => path.resolve(arg));
const CHROMIUM = process.env.VORLANK_CHROMIUM || '/usr/bin/chromium';
const TITLE_BORDER = 24;  // window pixels of the title's frame that no backdrop shows through
const SCENE = { gameplay: 0, title: 1, logo: 2, results: 3, ranking: 4 };
const failures = [];
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlank-web-shots-'));
const check = (ok, what) => {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ---- a static server for the build directory ----
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream' };
const server = http.createServer((request, response) => {
  const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
  const file = path.join(webDir, name === '/' ? 'index.html' : path.normalize(name));
  if (!file.startsWith(path.resolve(webDir)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
    response.writeHead(404);
    response.end();
    return;
  }
  response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/`;

async function launch(profile) {
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir: profile,
    // Root needs --no-sandbox; SwiftShader gives WebGL without a GPU. Sound waits for a
    // gesture as in a desktop browser: headless Chromium allows it at once otherwise, and
    // of the policies only this one holds it back there.
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--autoplay-policy=document-user-activation-required', '--window-size=800,600'],
  });
  return browser;
}

// A browser with a profile of its own for the length of run(browser).
async function withBrowser(run) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlank-web-'));
  const browser = await launch(profile);
  try {
    await run(browser);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

async function openPage(browser, setup) {
  const page = await browser.newPage();
  await page.setViewport({ width: 640, height: 480 });
  page.on('console', (message) => {
    if (message.type() === 'error') failures.push(`console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => failures.push(`page error: ${error.message}`));
  if (setup) await page.evaluateOnNewDocument(...setup);
  return page;
}

const state = (page) => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._vorlank_state())));
async function waitState(page, test, what, timeout = 60000) {
  const end = Date.now() + timeout;
  for (;;) {
    const now = await state(page).catch(() => null);
    if (now && test(now)) return now;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(now)}`);
    await sleep(50);
  }
}
const waitRunning = (page) => page.waitForFunction(() => window.Module && Module.calledRun, { timeout: 60000 });
const shown = (page, id) => page.evaluate((id) => !document.getElementById(id).hidden, id);

// The canvas as the page shows it (640x480 at this viewport, the notices put aside),
// compared with a PNG by ImageMagick: the count of pixels that differ, in the whole
// picture or, with border set, in the strips of that width around it.
async function differingPixels(page, png, border = 0) {
  await page.evaluate(() => document.querySelectorAll('.notice, #music-status').forEach((n) => { n.style.visibility = 'hidden'; }));
  const shot = path.join(scratch, `page-${path.basename(png)}`);
  await page.screenshot({ path: shot, clip: { x: 0, y: 0, width: 640, height: 480 } });
  await page.evaluate(() => document.querySelectorAll('.notice, #music-status').forEach((n) => { n.style.visibility = ''; }));
  const regions = border === 0 ? ['640x480+0+0']
    : [`640x${border}+0+0`, `640x${border}+0+${480 - border}`, `${border}x480+0+0`, `${border}x480+${640 - border}+0`];
  let differ = 0;
  for (const region of regions) {
    const crop = (file) => `${file}[${region}]`;
    const result = spawnSync('compare', ['-metric', 'AE', crop(shot), crop(png), 'null:']);
    const count = Number(result.stderr.toString().trim().split(/\s+/)[0]);
    if (!Number.isFinite(count)) throw new Error(`compare failed on ${png}: ${result.stderr}`);
    differ += count;
  }
  return differ;
}

// CPU seconds of the browser's whole process tree, from /proc.
function treeCpuSeconds(rootPid) {
  const tick = Number(execFileSync('getconf', ['CLK_TCK']).toString());
  const children = new Map();
  const times = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
      times.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / tick);
    } catch { /* gone meanwhile */ }
  }
  let total = 0;
  const todo = [rootPid];
  while (todo.length) {
    const pid = todo.pop();
    total += times.get(pid) || 0;
    todo.push(...(children.get(pid) || []));
  }
  return total;
}

async function hold(page, key, ms) {
  await page.keyboard.down(key);
  await sleep(ms);
  await page.keyboard.up(key);
}

// ---- 1. the page at its own pace ----
async function playByHand() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlank-web-'));
  const browser = await launch(profile);
  try {
    // A gamepad of the test's own behind the Gamepad API, shown only once "plugged in",
    // as browsers show a pad only after a button on it is pressed.
    const page = await openPage(browser, [() => {
      const pad = { id: 'test pad', index: 0, connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
                    buttons: Array.from({ length: 16 }, () => ({ pressed: false, value: 0 })),
                    get timestamp() { return performance.now(); } };
      window.testPad = { pad, plugged: false };
      navigator.getGamepads = () => (window.testPad.plugged ? [pad] : []);
      // The page reports its sound's state itself: the test's own calls into the page
      // count as gestures, so none is made until the game has opened its sound.
      const report = setInterval(() => {
        if (!window.Module || !Module.calledRun || !Module.vorlankAudioState) return;
        clearInterval(report);
        window.vorlankStarted(Module.vorlankAudioState());
      }, 20);
    }]);
    let startedAudio;
    const running = new Promise((resolve) => { startedAudio = resolve; });
    await page.exposeFunction('vorlankStarted', (audio) => startedAudio(audio));
    const started = Date.now();
    await page.goto(url);
    const silent = await Promise.race([running, sleep(60000).then(() => 'never started')]);
    const firstFrame = await page.evaluate(() => new Promise((resolve) =>
      requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())))));
    console.log(`figure: first frame ${firstFrame.toFixed(0)} ms after navigation ` +
                `(${Date.now() - started} ms by the test's clock)`);
    check((await state(page)).asking === 1, 'the start-up question comes first');
    await sleep(300);  // a few frames: the first ones may still be on their way to the screen
    const askDiffer = await differingPixels(page, referenceQuestion);
    console.log(`figure: the question differs from the desktop build's in ${askDiffer} of 307200 pixels`);
    check(askDiffer === 0, 'the question in the canvas matches the desktop build\'s window pixel for pixel');
    check(await shown(page, 'sound'), 'the page says sound needs a key or a click');
    await page.keyboard.press('KeyN');
    await waitState(page, (s) => s.asking === 0, 'the answer');
    check(!(await shown(page, 'sound')), 'the notice goes with the first key');
    await page.waitForFunction(() => Module.vorlankAudioState() === 'running', { timeout: 10000 }).catch(() => {});
    const sounding = await page.evaluate(() => Module.vorlankAudioState());
    check(silent === 'suspended' && sounding === 'running', `sound starts with the first key (${silent}, then ${sounding})`);

    const title = await waitState(page, (s) => s.scene === SCENE.title && s.frames > 260, 'the title');
    // The backdrop scrolls with the frame count, and the desktop picture is of a frame
    // nobody chose: the whole picture is compared as a figure, its still border exactly.
    const differ = await differingPixels(page, referenceTitle);
    const borderDiffer = await differingPixels(page, referenceTitle, TITLE_BORDER);
    console.log(`figure: the title (frame ${title.frames}) differs from the desktop build's picture in ${differ} ` +
                `of 307200 pixels, ${borderDiffer} of them in the still border`);
    check(borderDiffer === 0, 'the title\'s frame matches the desktop build\'s picture pixel for pixel');

    check(await page.evaluate(() => [...document.querySelectorAll('[data-control]')].every((c) => !c.offsetParent)),
          'no touch controls on a screen without touch');
    await checkKeys(page, 'while the game runs', true);
    // F11 and Alt+Enter are the game's full-screen switch, as on the desktop.
    const screens = [];
    for (const keys of [['F11'], ['F11'], ['AltLeft', 'Enter'], ['AltLeft', 'Enter']]) {
      for (const key of keys) await page.keyboard.down(key);
      for (const key of [...keys].reverse()) await page.keyboard.up(key);
      await sleep(500);
      screens.push(await page.evaluate(() => document.fullscreenElement !== null));
    }
    check(screens.join() === 'true,false,true,false', `F11 and Alt+Enter switch the page's full screen (${screens})`);

    // The first stage's music held back as if still on its way: the stage starts silent
    // and its music starts as soon as the file is there.
    await page.evaluate(() => {
      window.heldMusic = Module.FS.readFile('/data/bgm1.ogg');
      Module.FS.unlink('/data/bgm1.ogg');
    });
    await hold(page, 'KeyZ', 120);  // opens the menu
    await sleep(300);
    await hold(page, 'KeyZ', 120);  // EASY
    const play = await waitState(page, (s) => s.scene === SCENE.gameplay && s.frames > 0, 'EASY to start');
    check(play.difficulty === 0, 'the menu started EASY');
    await sleep(300);
    const unheard = await page.evaluate(() => Module.vorlankMusic());
    await page.evaluate(() => Module.FS.writeFile('/data/bgm1.ogg', window.heldMusic));
    await page.waitForFunction(() => Module.vorlankMusic() && Module.vorlankMusic().playing, { timeout: 5000 })
      .catch(() => {});
    const late = await page.evaluate(() => Module.vorlankMusic());
    check(unheard === null && late && late.playing,
          `a stage whose music arrives late plays it once it is there (${JSON.stringify(unheard)}, then ${JSON.stringify(late)})`);
    await sleep(1000);
    const before = await state(page);
    await hold(page, 'ArrowRight', 1200);
    const after = await state(page);
    console.log(`walk: x ${before.x} -> ${after.x}`);
    check(after.x > before.x + 40, 'the right arrow walks the player');
    await page.evaluate(() => { window.testPad.plugged = true; window.testPad.pad.axes[0] = -1; });
    await sleep(1000);
    await page.evaluate(() => { window.testPad.pad.axes[0] = 0; });
    const padded = await state(page);
    console.log(`gamepad: x ${after.x} -> ${padded.x}`);
    check(padded.x < after.x - 40, 'a gamepad that turns up later walks the player as joystick 0');

    // Frame rate and CPU of the whole browser over five seconds of play.
    const cpuBefore = treeCpuSeconds(browser.process().pid);
    const framesBefore = (await state(page)).frames;
    const clockBefore = Date.now();
    await sleep(5000);
    const seconds = (Date.now() - clockBefore) / 1000;
    const frames = (await state(page)).frames - framesBefore;
    const cpu = (treeCpuSeconds(browser.process().pid) - cpuBefore) / seconds;
    console.log(`figure: ${(frames / seconds).toFixed(1)} game frames/s, browser CPU ${(100 * cpu).toFixed(0)}% of a core`);

    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('ended').hidden, { timeout: 10000 });
    const stopped = (await state(page)).frames;
    await sleep(500);
    check((await state(page)).frames === stopped, 'Escape stops the game and the page says it ended');
    await checkKeys(page, 'after the end', false);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// ---- figures for BENCHMARKS.md (VORLANK_WEB_PART=bench): nothing asserted ----
async function measureTitle(seconds) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlank-web-'));
  const browser = await launch(profile);
  try {
    const page = await openPage(browser);
    await page.goto(url);
    await waitRunning(page);
    const firstFrame = await page.evaluate(() => new Promise((resolve) =>
      requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())))));
    const loaded = await page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd);
    await page.keyboard.press('KeyN');
    await waitState(page, (s) => s.scene === SCENE.title, 'the title');
    await sleep(1000);
    const cpuBefore = treeCpuSeconds(browser.process().pid);
    const framesBefore = (await state(page)).frames;
    const clockBefore = Date.now();
    await sleep(seconds * 1000);
    const elapsed = (Date.now() - clockBefore) / 1000;
    const frames = (await state(page)).frames - framesBefore;
    const cpu = (treeCpuSeconds(browser.process().pid) - cpuBefore) / elapsed;
    console.log(`figure: page loaded ${loaded.toFixed(0)} ms, first frame ${firstFrame.toFixed(0)} ms after navigation`);
    console.log(`figure: title screen over ${elapsed.toFixed(1)} s: ${(frames / elapsed).toFixed(2)} game frames/s, ` +
                `browser process tree ${(100 * cpu).toFixed(0)}% of one core`);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// ---- 2 and 3. the replays through the keyboard, then the save ----
const BUTTON_KEYS = [['ArrowLeft', 37], ['ArrowRight', 39], ['ArrowUp', 38], ['ArrowDown', 40], ['KeyZ', 90], ['KeyX', 88]];
const LETTERS = 'LRUDJA';
// From the logo: open the menu, confirm EASY; the stage starts at frame 233.
const PREFIX = '200 -\n1 J\n10 -\n1 J\n20 -\n';
// After the results: confirm them, and the logo writes the save.
const SUFFIX = '120 -\n1 J\n200 -\n';

function scriptFrames(text) {
  const frames = [];
  for (const line of text.split('\n')) {
    const words = line.replace(/#.*/, '').trim().split(/\s+/);
    if (words.length !== 2 || !/^\d+$/.test(words[0])) continue;
    let bits = 0;
    for (const letter of words[1]) if (LETTERS.includes(letter)) bits |= 1 << LETTERS.indexOf(letter);
    for (let i = 0; i < Number(words[0]); i++) frames.push(bits);
  }
  return frames;
}

function runnerState(script, until) {
  const file = path.join(os.tmpdir(), `vorlank-web-${process.pid}.script`);
  fs.writeFileSync(file, script);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlank-web-run-'));
  fs.symlinkSync(path.resolve(dataDir), path.join(dir, 'data'));
  try {
    const out = execFileSync(runner, ['--until', until, '--dir', dir, file]).toString();
    return Object.fromEntries(out.trim().split('\n').map((line) => line.split(' ')));
  } finally {
    fs.rmSync(file, { force: true });
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function sameAsRunner(page, runnerOut, what) {
  const fields = ['difficulty', 'stage_index', 'stage_number', 'score', 'hearts', 'time_left', 'frames',
                  'dead', 'stage_cleared'];
  const differ = fields.filter((field) => String(page[field]) !== runnerOut[field]);
  if (SCENE[runnerOut.scene] !== page.scene) differ.push('scene');
  console.log(`${what}: page ${JSON.stringify(page)}`);
  check(differ.length === 0, `${what} as on the headless runner` + (differ.length ? ` (differ: ${differ})` : ''));
}

async function replayAndSave() {
  const replays = ['00', '01', '02'].map((s) => fs.readFileSync(path.join(replayDir, `stg_${s}.script`), 'utf8'));
  const header = 'vorlank-script 1\nseed 7\ndifficulty 0\nstart logo\n';
  const body = PREFIX + replays.map((text) => text.split('\n').filter((l) => /^\d+ /.test(l)).join('\n')).join('\n') + '\n';
  const expectClear = runnerState(header + body, 'stage-clear');
  const expectResults = runnerState(header + body, 'results');
  const frames = scriptFrames(body + SUFFIX);
  const marks = [Number(expectClear.frames), Number(expectResults.frames)];
  check(expectClear.ended_by === 'until' && expectResults.ended_by === 'until',
        `the runner clears stage 0 (frame ${marks[0]}) and reaches the results (frame ${marks[1]})`);

  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlank-web-'));
  let browser = await launch(profile);
  try {
    const page = await openPage(browser, [(frames, marks, BUTTON_KEYS) => {
      const held = new Array(BUTTON_KEYS.length).fill(false);
      const send = (type, [code, keyCode]) => {
        const event = new KeyboardEvent(type, { code, bubbles: true, cancelable: true });
        Object.defineProperty(event, 'keyCode', { get: () => keyCode });
        document.dispatchEvent(event);
      };
      window.vorlankMarks = {};
      window.Module = {
        vorlankSeed: 7,
        vorlankFastForward: 8,
        // After frame n the keys of frame n + 1 (index n) go down or up, as a player's would.
        vorlankFrameDone(n) {
          if (marks.includes(n)) window.vorlankMarks[n] = Module.UTF8ToString(Module._vorlank_state());
          const bits = n < frames.length ? frames[n] : 0;
          BUTTON_KEYS.forEach((key, b) => {
            const down = ((bits >> b) & 1) === 1;
            if (down !== held[b]) send(down ? 'keydown' : 'keyup', key);
            held[b] = down;
          });
        },
      };
    }, frames, marks, BUTTON_KEYS]);
    await page.goto(url);
    await waitRunning(page);
    await page.keyboard.press('KeyY');  // full screen: the page's, the picture still 640x480
    await waitState(page, (s) => s.frames >= frames.length, 'the replays to play out', 240000);
    const screen = await page.evaluate(() => [document.fullscreenElement === document.documentElement,
                                              Module.canvas.width, Module.canvas.height]);
    check(screen[0] && screen[1] === 640 && screen[2] === 480, `YES puts the page in full screen (${screen})`);
    const seen = await page.evaluate(() => window.vorlankMarks);
    sameAsRunner(JSON.parse(seen[marks[0]]), expectClear, 'the first stage clear');
    sameAsRunner(JSON.parse(seen[marks[1]]), expectResults, 'the results of the EASY run');
    const last = await state(page);
    check(last.scene === SCENE.logo || last.scene === SCENE.title, 'the results were confirmed and left for the logo');
    const stored = await page.evaluate(() => Array.from(Module.FS.readFile('/storage/save')));
    const score = Buffer.from(stored).readInt32LE(1036);
    check(stored.length === 1072 && score === Number(expectResults.score) && stored[1024] === 1,
          `the storage holds the run's score ${score} and the EASY clear`);

    // Escape, then "Play again": the same page runs from the logo, which writes the save
    // again, and the run's score is still in it.
    await page.evaluate(() => { window.samePage = true; });
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('ended').hidden, { timeout: 10000 });
    const endedAt = (await state(page)).frames;
    await page.click('#again');
    const again = await waitState(page, (s) => s.scene === SCENE.title && s.frames > endedAt, 'the title again', 30000)
      .catch(() => null);
    const kept = await page.evaluate(() => [window.samePage === true, document.getElementById('ended').hidden,
                                            Array.from(Module.FS.readFile('/storage/save'))]);
    check(again !== null && kept[0] && kept[1] && Buffer.from(kept[2]).readInt32LE(1036) === Number(expectResults.score),
          '"Play again" starts the game in the same page, from the logo to the title, with the save kept');

    await page.reload();
    await waitRunning(page);
    const reloaded = await page.evaluate(() => Array.from(Module.FS.readFile('/save')));
    check(Buffer.from(reloaded).readInt32LE(1036) === Number(expectResults.score), 'the save survives a reload');
    await browser.close();
    browser = await launch(profile);
    const reopened = await openPage(browser);
    await reopened.goto(url);
    await waitRunning(reopened);
    const restarted = await reopened.evaluate(() => Array.from(Module.FS.readFile('/save')));
    check(Buffer.from(restarted).readInt32LE(1036) === Number(expectResults.score) && restarted[1024] === 1,
          'the save survives a browser restart');
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// Keys sent to the focused canvas as a keyboard would: the game's keys are cancelled (no
// scrolling, full screen the game's own) while it runs, the browser's never, and after
// the end none is. Untrusted events do not trigger the browser's actions, so F5 reloads
// nothing here: what counts is whether the page cancelled them.
const BROWSER_KEYS = [['F5', 'F5'], ['Ctrl+R', 'KeyR', { ctrlKey: true }], ['Ctrl+L', 'KeyL', { ctrlKey: true }],
  ['Tab', 'Tab'], ['Shift+Tab', 'Tab', { shiftKey: true }], ['F12', 'F12'],
  ['Ctrl+Shift+I', 'KeyI', { ctrlKey: true, shiftKey: true }], ['Ctrl+F', 'KeyF', { ctrlKey: true }],
  ['Alt+Left', 'ArrowLeft', { altKey: true }], ['Ctrl+Z', 'KeyZ', { ctrlKey: true }], ['F1', 'F1'],
  ['Meta+R', 'KeyR', { metaKey: true }]];
const GAME_KEYS = [['ArrowDown', 'ArrowDown'], ['ArrowUp', 'ArrowUp'], ['Space', 'Space'], ['F11', 'F11'],
  ['Alt+Enter', 'Enter', { altKey: true }]];
async function checkKeys(page, when, running) {
  const cancelled = await page.evaluate((keys) => keys.map(([name, code, mods]) => {
    const event = new KeyboardEvent('keydown', { code, key: code, bubbles: true, cancelable: true, ...(mods || {}) });
    const target = document.activeElement || document.body;
    const result = !target.dispatchEvent(event);
    target.dispatchEvent(new KeyboardEvent('keyup', { code, key: code, bubbles: true, ...(mods || {}) }));
    return [name, result];
  }), [...BROWSER_KEYS, ...GAME_KEYS]);
  const wrong = cancelled.filter(([name, was]) =>
    was !== (running && GAME_KEYS.some(([game]) => game === name))).map(([name]) => name);
  check(wrong.length === 0 && (await page.evaluate(() => window.scrollY)) === 0,
        `${when}: the page cancels ${running ? 'only the game\'s keys' : 'no key'}` +
        (wrong.length ? ` (wrong: ${wrong})` : ''));
}

// ---- the page's own failures, each said in words ----
async function failurePages() {
  const realData = fs.readFileSync(path.join(webDir, 'vorlank.data'));
  const answer = (status, body) => (request) => request.respond({ status, contentType: 'application/octet-stream', body });
  const cases = [
    { what: 'vorlank.data answering 404', serve: { 'vorlank.data': answer(404, '') }, says: /vorlank\.data.*404/ },
    { what: 'vorlank.wasm answering 404', serve: { 'vorlank.wasm': answer(404, '') }, says: /vorlank\.wasm.*404/ },
    { what: 'vorlank.js answering 500', serve: { 'vorlank.js': answer(500, '') }, says: /vorlank\.js.*500/ },
    { what: 'vorlank.data cut short', serve: { 'vorlank.data': answer(200, realData.subarray(0, 100000)) },
      says: new RegExp(`vorlank\\.data arrived incomplete: 100000 of ${realData.length} bytes`) },
    { what: 'vorlank.data of something else', serve: { 'vorlank.data': answer(200, Buffer.alloc(5000, 'x')) },
      says: /vorlank\.data is not this game's data/ },
    { what: 'vorlank.wasm damaged', serve: { 'vorlank.wasm': answer(200, Buffer.from('not wasm')) },
      says: /vorlank\.wasm could not be started/ },
    { what: 'no WebAssembly', setup: () => { delete window.WebAssembly; }, says: /cannot run WebAssembly/ },
    { what: 'no WebGL', setup: () => {
      const plain = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return /webgl/.test(kind) ? null : plain.call(this, kind, ...rest);
      };
    }, says: /cannot draw with WebGL/ },
  ];
  await withBrowser(async (browser) => {
    for (const test of cases) {
      const page = await browser.newPage();
      await page.setViewport({ width: 640, height: 480 });
      page.on('pageerror', (error) => failures.push(`${test.what}: page error: ${error.message}`));
      if (test.setup) await page.evaluateOnNewDocument(test.setup);
      if (test.serve) {
        await page.setRequestInterception(true);
        page.on('request', (request) => {
          const rule = test.serve[path.basename(new URL(request.url()).pathname)];
          if (rule) rule(request); else request.continue();
        });
      }
      await page.goto(url);
      const said = await page.waitForFunction(() => !document.getElementById('message').hidden &&
        document.getElementById('message').textContent, { timeout: 20000 }).then((h) => h.jsonValue()).catch(() => null);
      const loading = await page.evaluate(() => !document.getElementById('progress').hidden);
      check(said !== null && test.says.test(said) && !loading, `${test.what}: the page says "${(said || '').trim()}"`);
      await page.close();
    }

    // Without IndexedDB the game plays on and the page says nothing is saved.
    const page = await openPage(browser, [() => {
      Object.defineProperty(window, 'indexedDB', { get: () => undefined });
    }]);
    await page.goto(url);
    await waitRunning(page);
    await page.keyboard.press('KeyN');
    const title = await waitState(page, (s) => s.scene === SCENE.title, 'the title without storage').catch(() => null);
    const notices = await page.evaluate(() => [!document.getElementById('nosave').hidden,
                                                document.getElementById('message').hidden]);
    check(title !== null && notices[0] && notices[1], 'without IndexedDB the game plays on and the page says nothing is saved');
    await page.close();

    // A connection that breaks off in the music: the game plays on, and the page says
    // which music stays silent.
    const cut = await openPage(browser);
    await cut.setRequestInterception(true);
    cut.on('request', (request) => (path.basename(new URL(request.url()).pathname) === 'vorlank.data'
      ? answer(200, realData.subarray(0, realData.length - 100000))(request) : request.continue()));
    await cut.goto(url);
    await waitRunning(cut);
    await cut.keyboard.press('KeyN');
    const played = await waitState(cut, (s) => s.scene === SCENE.title, 'the title without all music').catch(() => null);
    const late = await cut.waitForFunction(() => !document.getElementById('late').hidden &&
      document.getElementById('late').textContent, { timeout: 10000 }).then((h) => h.jsonValue()).catch(() => '');
    check(played !== null && /arrived incomplete.*stays silent/.test(late) &&
          (await cut.evaluate(() => document.getElementById('message').hidden)),
          `data cut short in the music: the game plays on and the page says "${late.trim()}"`);
    await cut.close();

    // With JavaScript off, the page says it needs it (and shows no "Loading").
    const off = await browser.newPage();
    await off.setJavaScriptEnabled(false);
    await off.goto(url);
    const text = await off.evaluate(() => document.body.innerText);
    check(/Allow JavaScript/.test(text) && !/Loading/.test(text), `with JavaScript off the page says so ("${text.trim().slice(0, 60)}…")`);
    await off.close();
  });
}

// ---- at 1.5 Mbit/s: the question early, the music afterwards ----
async function slowNetwork() {
  await withBrowser(async (browser) => {
    const page = await openPage(browser, [() => {
      window.progressSeen = [];
      const watch = setInterval(() => {
        const text = document.getElementById('progress-text');
        const bar = document.getElementById('progress');
        if (text && !bar.hidden && window.progressSeen[window.progressSeen.length - 1] !== text.textContent) {
          window.progressSeen.push(text.textContent);
        }
        if (window.Module && Module.calledRun && window.questionAt === undefined) {
          requestAnimationFrame(() => { window.questionAt = performance.now(); });
        }
        if (window.Module && Module.vorlankStartReady && window.startAt === undefined) window.startAt = performance.now();
        if (window.questionAt !== undefined && window.musicAtQuestion === undefined) {
          window.musicAtQuestion = document.getElementById('music-status').hidden && !!Module.vorlankStartReady;
        }
      }, 20);
      window.stopWatch = () => clearInterval(watch);
    }]);
    const rate = 1.5e6 / 8;
    await page.emulateNetworkConditions({ offline: false, download: rate, upload: rate, latency: 20 });
    await page.goto(url, { timeout: 120000 });
    await page.waitForFunction(() => window.questionAt !== undefined, { timeout: 60000 });
    const asked = await page.evaluate(() => window.questionAt);
    const first = await state(page);
    console.log(`figure: at 1.5 Mbit/s the question shows ${(asked / 1000).toFixed(1)} s after navigation`);
    check(first.asking === 1 && asked < 8000, 'at 1.5 Mbit/s the question shows within 8 s');
    await page.keyboard.press('KeyN');
    await waitState(page, (s) => s.scene === SCENE.title, 'the title at 1.5 Mbit/s', 60000);
    await page.waitForFunction(() => document.getElementById('music-status').hidden && Module.vorlankStartReady,
                               { timeout: 90000 });
    const seen = await page.evaluate(() => { window.stopWatch(); return window.progressSeen; });
    const times = await page.evaluate(() => [window.startAt, performance.now()]);
    console.log(`figure: at 1.5 Mbit/s all but the music in at ${(times[0] / 1000).toFixed(1)} s, ` +
                `the music by ${(times[1] / 1000).toFixed(1)} s; ${seen.length} progress texts, the last "${seen[seen.length - 1]}"`);
    const readings = seen.map((t) => /^Loading… (\d+\.\d) MB of (\d+\.\d) MB \((\d+) %\)$/.exec(t)).filter(Boolean);
    const percents = readings.map((m) => Number(m[3]));
    check(readings.length >= 5 && percents.every((p, i) => i === 0 || p >= percents[i - 1]) && percents[0] < 50,
          `the progress says bytes and percent as they arrive (${seen.slice(0, 2).join(' | ')} …)`);
    check(await page.evaluate(() => window.musicAtQuestion === false), 'the music was still arriving when the question showed');
    const music = await page.evaluate(() => Module.vorlankMusic());
    check(music && music.playing, 'the title\'s music plays once it has arrived');
  });
}

// ---- a gamepad's first button is the gesture for the sound ----
// The test's own calls into the page count as gestures, so the page presses the pad and
// reports by itself, and nothing is asked of it before the report.
async function padGesture() {
  await withBrowser(async (browser) => {
    const page = await openPage(browser, [() => {
      const pad = { id: 'test pad', index: 0, connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
                    buttons: Array.from({ length: 16 }, () => ({ pressed: false, value: 0 })),
                    get timestamp() { return performance.now(); } };
      navigator.getGamepads = () => [pad];
      let resumes = 0;
      const resume = AudioContext.prototype.resume;
      AudioContext.prototype.resume = function () { resumes += 1; return resume.call(this); };
      const look = () => [!document.getElementById('sound').hidden, resumes, Module.vorlankAudioState()];
      const started = setInterval(() => {
        if (!window.Module || !Module.calledRun || Module.vorlankAudioState() === 'none') return;
        clearInterval(started);
        setTimeout(() => {
          const before = look();
          pad.buttons[0].pressed = true;
          setTimeout(() => { pad.buttons[0].pressed = false; }, 300);
          setTimeout(() => window.padReport([before, look()]), 1500);
        }, 500);
      }, 20);
    }]);
    let reported;
    const report = new Promise((resolve) => { reported = resolve; });
    await page.exposeFunction('padReport', (seen) => reported(seen));
    await page.goto(url);
    const [before, after] = await Promise.race([report, sleep(60000).then(() => [[], []])]);
    const answered = await state(page).catch(() => null);
    console.log(`gamepad gesture: notice ${before[0]} -> ${after[0]}, the page's resume() calls ${before[1]} -> ` +
                `${after[1]}, sound ${before[2]} -> ${after[2]}`);
    check(before[0] === true && before[2] === 'suspended' && after[0] === false && after[1] > before[1] &&
          answered && answered.asking === 0,
          'the first gamepad button answers, hides the sound notice and asks for the sound');
  });
}

// The picture, the notices shown and the six touch controls, all inside the screen,
// thumb-sized and apart from each other; upright the controls also keep off the picture.
async function checkTouchLayout(page, width, height, upright) {
  const layout = await page.evaluate(() => {
    const box = (e) => { const r = e.getBoundingClientRect(); return { name: e.dataset.control || e.id, x: r.left, y: r.top, w: r.width, h: r.height }; };
    return { canvas: box(document.getElementById('canvas')),
             controls: [...document.querySelectorAll('[data-control]')].filter((e) => e.offsetParent).map(box),
             notices: [...document.querySelectorAll('#notices > *')].filter((e) => !e.hidden).map(box) };
  });
  const inside = (b) => b.x >= 0 && b.y >= 0 && b.x + b.w <= width && b.y + b.h <= height;
  const apart = (a, b) => a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
  const allApart = (boxes) => boxes.every((a, i) => boxes.every((b, j) => i === j || apart(a, b)));
  const names = layout.controls.map((c) => c.name).sort().join(',');
  const where = `${width}x${height}`;
  console.log(`touch layout ${where}: canvas ${JSON.stringify(layout.canvas)}, controls ${JSON.stringify(layout.controls)}`);
  check(names === 'attack,down,jump,left,right,up', `${where}: the six controls are shown on a touch screen (${names})`);
  const all = [layout.canvas, ...layout.notices, ...layout.controls];
  const fitted = upright ? allApart(all) : allApart(layout.controls);
  const picture = Math.min(width, height * 4 / 3);
  check(all.every(inside) && fitted && Math.abs(layout.canvas.w - picture) < 1 &&
        layout.controls.every((c) => c.w >= 56 && c.h >= 56),
        `${where}: the picture at full size, the notices and thumb-sized controls all fit` +
        (upright ? ' without covering each other' : ', the controls apart'));
  return layout;
}

// ---- a phone: 390x844, touch only ----
async function touchScreen() {
  await withBrowser(async (browser) => {
    const page = await openPage(browser);
    await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 });
    await page.goto(url);
    await waitRunning(page);
    await sleep(300);
    const layout = await checkTouchLayout(page, 390, 844, true);
    await page.setViewport({ width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 1 });
    await sleep(200);
    await checkTouchLayout(page, 844, 390, false);
    await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 });
    await sleep(200);

    // A tap on NO, then the controls through the menu into a stage.
    const c = layout.canvas;
    await page.touchscreen.tap(c.x + (216 / 320) * c.w, c.y + (152 / 240) * c.h);
    await waitState(page, (s) => s.asking === 0, 'a tap to answer');
    await waitState(page, (s) => s.scene === SCENE.title && s.frames > 260, 'the title');
    const client = await page.target().createCDPSession();
    const centre = Object.fromEntries(layout.controls.map((b) => [b.name, { x: b.x + b.w / 2, y: b.y + b.h / 2 }]));
    const touch = (type, points) => client.send('Input.dispatchTouchEvent',
      { type, touchPoints: points.map(([name, id]) => ({ ...centre[name], id })) });
    const tap = async (name) => {
      await touch('touchStart', [[name, 0]]);
      await sleep(120);
      await touch('touchEnd', []);
    };
    await tap('jump');  // the menu
    await sleep(300);
    await tap('jump');  // EASY
    await waitState(page, (s) => s.scene === SCENE.gameplay && s.frames > 0, 'EASY by touch');
    // The player flies in and lands first: walk and jump once it stands (its height still).
    let start = await state(page);
    for (let i = 0; i < 50; i++) {
      await sleep(100);
      const now = await state(page);
      const still = now.y === start.y && now.frames > 90;
      start = now;
      if (still) break;
    }
    await touch('touchStart', [['right', 0]]);
    await sleep(200);
    await touch('touchStart', [['right', 0], ['jump', 1]]);  // a second thumb while the first holds
    let highest = start.y;
    for (let i = 0; i < 30; i++) {
      await sleep(30);
      highest = Math.min(highest, (await state(page)).y);
    }
    await touch('touchEnd', []);
    const end = await state(page);
    console.log(`touch: x ${start.x} -> ${end.x}, y ${start.y}, highest ${highest}`);
    check(end.x > start.x + 40 && highest < start.y - 10, 'right and jump held by two thumbs walk and jump at once');
    await sleep(200);
    const released = await page.evaluate(() => document.querySelectorAll('#touch .held').length);
    check(released === 0, 'lifting the thumbs releases the controls');
  });
}

try {
  const part = process.env.VORLANK_WEB_PART || 'all';
  if (part === 'all' || part === 'hand') await playByHand();
  if (part === 'all' || part === 'replay') await replayAndSave();
  if (part === 'all' || part === 'fail') await failurePages();
  if (part === 'all' || part === 'slow') await slowNetwork();
  if (part === 'all' || part === 'pad') await padGesture();
  if (part === 'all' || part === 'touch') await touchScreen();
  if (part === 'bench') await measureTitle(Number(process.env.VORLANK_BENCH_TITLE_SECONDS || 20));
} catch (error) {
  failures.push(String(error && error.stack || error));
} finally {
  server.close();
  if (process.env.VORLANK_WEB_SHOTS) fs.cpSync(scratch, process.env.VORLANK_WEB_SHOTS, { recursive: true });
  fs.rmSync(scratch, { recursive: true, force: true });
}
for (const failure of failures) console.log(`FAIL ${failure}`);
console.log(failures.length ? `${failures.length} failure(s)` : 'all passed');
process.exit(failures.length ? 1 : 0);
