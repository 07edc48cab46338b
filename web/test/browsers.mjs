// One small driver per engine, so that each case of the page's test is
// written once: Chromium and Firefox through puppeteer-core (Firefox over
// WebDriver BiDi), WebKit (WebKitGTK's MiniBrowser) through selenium-webdriver
// and WebKitWebDriver. Each uses the browser installed on the machine; nothing
// is downloaded. Every driver has the same methods:
//
//   goto(url)                    load a page and wait for it
//   back()                       the browser's Back, as a person goes back
//   type(text) / press(key)      keys to the focused element; key is 'Enter',
//                                'Backspace', 'Tab', 'Shift+Tab', 'Home', 'End',
//                                'ArrowUp', 'ArrowDown' or
//                                'Control+D'
//   click(selector)
//   setFile(selector, path)      choose a file in an <input type=file>
//   evaluate(fn, ...args)        run fn in the page, resolve to its result
//   script(source)               run a script's text in the page (a library
//                                the test brings, as axe-core)
//   waitFor(fn, arg, timeout)    until fn(arg) in the page is true
//   screenshot(path) / viewport(width, height) / close()
//   openTab(url) / useTab(n) / closeTab(n)  a second tab of the same browser
//                                (and storage), the one the methods above
//                                drive from then on; tab 0 is the first
//   downloadShown(height)        until the browser shows a download made
//                                while the page's view was `height` px high
//   clearDownloads()             what the browser shows of the downloads made
//                                beside the page taken away; true where that
//                                loaded the page anew
//   processes()                  the browser's process ids, for their memory
//
// and says what its engine can do beyond that in `can`: cdp (the DevTools
// protocol), preload (a script run before the page's own), downloads (saved
// to a folder of the test's), requests (every request the browser makes),
// colorScheme (colorScheme('light' or 'dark') makes the page's
// prefers-color-scheme that: Chromium only, as Firefox over BiDi and WebKit
// over WebDriver classic have no such command; each starts light here).
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import puppeteer from 'puppeteer-core';
import { Builder, By, Key } from 'selenium-webdriver';

// Where a page served watching for its errors keeps them (sessionStorage).
export const PAGE_ERRORS = 'cropcost-page-errors';
export const engines = ['chromium', 'firefox', 'webkit'];

const paths = {
  chromium: process.env.CHROMIUM ?? '/usr/bin/chromium',
  firefox: process.env.FIREFOX ?? '/usr/bin/firefox-esr',
  webkitDriver: process.env.WEBKIT_WEBDRIVER ?? '/usr/bin/WebKitWebDriver',
  miniBrowser: process.env.MINIBROWSER ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
  xvfb: process.env.XVFB ?? '/usr/bin/Xvfb',
};

// The machine's network is closed: each browser's own traffic (updates,
// sync, telemetry, safe browsing, field trials) is turned off, so that it
// neither waits on refused connections nor shows up among the page's requests.
export const chromiumFlags = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-default-apps',
  '--disable-domain-reliability',
  '--metrics-recording-only',
];

const firefoxPrefs = (downloads) => ({
  'app.update.auto': false,
  'app.update.enabled': false,
  'browser.safebrowsing.malware.enabled': false,
  'browser.safebrowsing.phishing.enabled': false,
  'browser.safebrowsing.downloads.enabled': false,
  'browser.safebrowsing.blockedURIs.enabled': false,
  'browser.safebrowsing.provider.mozilla.updateURL': '',
  'browser.safebrowsing.provider.google4.updateURL': '',
  'browser.search.update': false,
  'browser.region.network.url': '',
  'browser.topsites.contile.enabled': false,
  'browser.newtabpage.enabled': false,
  'browser.startup.homepage_override.mstone': 'ignore',
  'datareporting.healthreport.uploadEnabled': false,
  'datareporting.policy.dataSubmissionEnabled': false,
  'toolkit.telemetry.enabled': false,
  'toolkit.telemetry.unified': false,
  'toolkit.telemetry.archive.enabled': false,
  'extensions.update.enabled': false,
  'extensions.getAddons.cache.enabled': false,
  'media.gmp-manager.updateEnabled': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'network.dns.disablePrefetch': true,
  'network.prefetch-next': false,
  'services.settings.server': 'http://127.0.0.1:9/',
  'geo.provider.network.url': '',
  // Saved files go to the test's folder, without asking.
  'browser.download.dir': downloads,
  'browser.download.folderList': 2,
  'browser.download.useDownloadDir': true,
  'browser.download.always_ask_before_handling_new_types': false,
  'browser.download.manager.showWhenStarting': false,
  'browser.helperApps.neverAsk.saveToDisk': 'text/plain',
  // The downloads panel would take the keyboard from the page after a save.
  'browser.download.alwaysOpenPanel': false,
});

export async function launch(engine) {
  const profile = mkdtempSync(join(tmpdir(), `cropcost-${engine}-`));
  const downloads = join(profile, 'downloads');
  const driver =
    engine === 'webkit' ? await launchWebKit(downloads) : await launchPuppeteer(engine, profile, downloads);
  const close = driver.close;
  driver.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  driver.downloads = driver.can.downloads ? downloads : null;
  return driver;
}

async function launchPuppeteer(engine, profile, downloads) {
  const chromium = engine === 'chromium';
  const browser = await puppeteer.launch({
    browser: engine === 'firefox' ? 'firefox' : 'chrome',
    executablePath: chromium ? paths.chromium : paths.firefox,
    headless: true,
    userDataDir: join(profile, 'user'),
    args: chromium ? chromiumFlags : [],
    extraPrefsFirefox: chromium ? undefined : firefoxPrefs(downloads),
    downloadBehavior: { policy: 'allow', downloadPath: downloads },
    defaultViewport: { width: 900, height: 700 },
    protocolTimeout: 300_000,
  });
  const requests = [];
  const pageErrors = [];
  const watched = (tab) => {
    tab.on('request', (request) => requests.push(request.url()));
    tab.on('pageerror', (error) => pageErrors.push(error.message ?? String(error)));
    return tab;
  };
  let page = watched(await browser.newPage());
  const tabs = [page];
  let cdp = null;
  const keys = {
    Enter: 'Enter',
    Backspace: 'Backspace',
    Tab: 'Tab',
    Home: 'Home',
    End: 'End',
    ArrowUp: 'ArrowUp',
    ArrowDown: 'ArrowDown',
  };
  return {
    engine,
    version: await browser.version(),
    can: { cdp: chromium, preload: true, downloads: true, requests: true, colorScheme: chromium, errors: true },
    // The driver reports the page's errors as they come.
    collectErrors: async () => {},
    requests,
    pageErrors,
    async goto(url) {
      await page.goto(url, { waitUntil: 'load' });
    },
    async reload() {
      await page.reload({ waitUntil: 'load' });
    },
    // The page's own Back: puppeteer's goBack waits for a load that a page
    // shown again from the back-forward cache never makes.
    back: () => page.evaluate(() => history.back()),
    type: (text) => page.keyboard.type(text, { delay: 5 }),
    async press(key) {
      const control = /^Control\+(\w)$/.exec(key);
      if (control) {
        await page.keyboard.down('Control');
        await page.keyboard.press(`Key${control[1]}`);
        await page.keyboard.up('Control');
        return;
      }
      if (key === 'Shift+Tab') {
        await page.keyboard.down('Shift');
        await page.keyboard.press('Tab');
        await page.keyboard.up('Shift');
        return;
      }
      await page.keyboard.press(keys[key]);
    },
    // Puppeteer aims from the element's box, and a page laying out what
    // just came in can leave it none for a moment: on a loaded machine,
    // Clear was "not clickable" just after the list's view was shown. Such a
    // click is said and made again, once the element is still with a box.
    async click(selector) {
      try {
        await page.click(selector);
      } catch (error) {
        if (!/not clickable/.test(String(error?.message))) {
          throw error;
        }
        console.log(`${engine}: a click on ${selector} found no box to click: clicked again once it was still`);
        await page.waitForFunction(stillWithBox, { timeout: 10_000, polling: 'raf' }, selector);
        await page.click(selector);
      }
    },
    async setFile(selector, path) {
      const input = await page.$(selector);
      await input.uploadFile(path);
    },
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    script: (source) => page.evaluate(source),
    async preload(fn) {
      await page.evaluateOnNewDocument(fn);
    },
    async waitFor(fn, arg, timeout = 30_000) {
      await page.waitForFunction(fn, { timeout, polling: 50 }, arg);
    },
    screenshot: (path) => page.screenshot({ path }),
    viewport: (width, height) => page.setViewport({ width, height }),
    colorScheme: (scheme) => page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]),
    // Headless, it shows none.
    downloadShown: async () => {},
    clearDownloads: async () => false,
    async cdpSend(method, params) {
      cdp ??= await page.createCDPSession();
      return cdp.send(method, params);
    },
    async openTab(url) {
      page = watched(await browser.newPage());
      tabs.push(page);
      cdp = null;
      await page.goto(url, { waitUntil: 'load' });
    },
    async useTab(n) {
      page = tabs[n];
      cdp = null;
      await page.bringToFront();
    },
    async closeTab(n) {
      await tabs[n].close();
      tabs.splice(n, 1);
      await this.useTab(0);
    },
    processes: () => processTree(browser.process().pid),
    close: () => browser.close(),
  };
}

async function freePort() {
  const server = createServer();
  await /** @type {Promise<void>} */ (new Promise((done) => server.listen(0, '127.0.0.1', done)));
  const { port } = /** @type {import('node:net').AddressInfo} */ (server.address());
  await new Promise((done) => server.close(done));
  return port;
}

// A display of Xvfb's of its own, for a machine that has none: the display
// it took, and how to end it.
async function virtualDisplay() {
  const xvfb = spawn(paths.xvfb, ['-displayfd', '1', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const number = await new Promise((done, fail) => {
    let said = '';
    xvfb.once('error', (error) =>
      fail(new Error(`WebKit needs a display, and ${paths.xvfb} did not start: ${error.message}`)),
    );
    xvfb.once('exit', (code) => fail(new Error(`WebKit needs a display, and Xvfb exited with ${code}`)));
    xvfb.stdout.on('data', (data) => {
      said += data;
      if (said.includes('\n')) {
        done(said.trim());
      }
    });
  });
  const exited = new Promise((done) => xvfb.once('exit', done));
  return {
    display: `:${number}`,
    async close() {
      xvfb.kill();
      await exited;
    },
  };
}

// WebKitGTK's MiniBrowser, started by WebKitWebDriver, in the display there
// is or else in an Xvfb of its own. Its window cannot be narrower than its
// toolbar allows, and WebDriver classic has no way to run a script before the
// page's own or to see the browser's requests. MiniBrowser saves a download
// in its home folder, unasked: its HOME is the test's folder for them.
async function launchWebKit(downloads) {
  const screen = process.env.DISPLAY ? null : await virtualDisplay();
  mkdirSync(downloads);
  const env = { ...process.env, HOME: downloads, ...(screen ? { DISPLAY: screen.display } : {}) };
  const port = await freePort();
  const server = spawn(paths.webkitDriver, [`--port=${port}`], { stdio: ['ignore', 'ignore', 'inherit'], env });
  const exited = new Promise((done) => server.once('exit', done));
  let driver;
  for (let tries = 0; ; ++tries) {
    try {
      driver = await new Builder()
        .usingServer(`http://127.0.0.1:${port}`)
        .withCapabilities({
          browserName: 'MiniBrowser',
          'webkitgtk:browserOptions': { binary: paths.miniBrowser, args: ['--automation'] },
        })
        .build();
      break;
    } catch (error) {
      if (tries === 50) {
        server.kill();
        await screen?.close();
        throw error;
      }
      await new Promise((done) => setTimeout(done, 100));
    }
  }
  await driver.manage().setTimeouts({ script: 300_000, pageLoad: 60_000 });
  // The window's size as last set, which a new window takes too.
  let size = { width: 900, height: 800 };
  await driver.manage().window().setRect(size);
  const run = (fn, args) => driver.executeScript(`return (${fn}).apply(null, arguments);`, ...args);
  const tabs = [await driver.getWindowHandle()];
  const keys = {
    Enter: Key.ENTER,
    Backspace: Key.BACK_SPACE,
    Tab: Key.TAB,
    Home: Key.HOME,
    End: Key.END,
    ArrowUp: Key.ARROW_UP,
    ArrowDown: Key.ARROW_DOWN,
  };
  return {
    engine: 'webkit',
    version: await run(() => navigator.userAgent, []),
    can: { cdp: false, preload: false, downloads: true, requests: false, colorScheme: false, errors: false },
    requests: [],
    pageErrors: [],
    // The errors the page served watching for them kept in this tab
    // (page-driver.mjs), taken from it.
    async collectErrors() {
      const kept = await run(
        (key) => {
          try {
            const all = JSON.parse(sessionStorage.getItem(key) ?? '[]');
            sessionStorage.removeItem(key);
            return all;
          } catch {
            return [];
          }
        },
        [PAGE_ERRORS],
      ).catch(() => []);
      this.pageErrors.push(...kept);
    },
    goto: (url) => driver.get(url),
    reload: () => driver.navigate().refresh(),
    // WebDriver's Back, which waits for the page gone back to: a loaded
    // WebKit once left history.back() from a script untaken.
    back: () => driver.navigate().back(),
    type: (text) => driver.actions().sendKeys(text).perform(),
    async press(key) {
      const actions = driver.actions();
      const control = /^Control\+(\w)$/.exec(key);
      if (control) {
        await actions.keyDown(Key.CONTROL).sendKeys(control[1].toLowerCase()).keyUp(Key.CONTROL).perform();
        return;
      }
      if (key === 'Shift+Tab') {
        await actions.keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
        return;
      }
      await actions.sendKeys(keys[key]).perform();
    },
    // A tap where the element is seen, once it is still. WebDriver aims a
    // click, then presses there, and the page may move in between: WebKit
    // scrolls a focused field's caret back into view when the view has
    // scrolled it out, and MiniBrowser's download rows push the page down.
    // So an element in view is not scrolled, as a person taps what they
    // see; one out of view or at its edge (where the window's own parts
    // cover it) is brought to the middle. A press that lands on another
    // element, or is let go on another, is said and made again, once; so is
    // one WebKit refuses (the element not in view as it presses), and one
    // whose element, reused in the list's rows, is another crop's once in
    // view. Twice is a failure, by name.
    async click(selector) {
      for (let tries = 1; ; ++tries) {
        const element = await driver.findElement(By.css(selector));
        let missed = null;
        if (!(await run(aimAt, [element, selector]))) {
          missed = 'was another once in view';
        } else {
          try {
            await element.click();
          } catch (error) {
            if (!['ElementNotInteractableError', 'StaleElementReferenceError'].includes(error?.name)) {
              throw error;
            }
            missed = `could not be pressed (${error.name})`;
          }
        }
        if (missed === null) {
          const landed = await run(() => window.cropcostPress ?? null, []);
          if (landed === null || (landed.on && (landed.clicked || landed.released === undefined))) {
            return;
          }
          missed = landed.on
            ? `was let go on ${landed.released} (the element moved from ${landed.top} to ${landed.topReleased} px), no click`
            : `landed on ${landed.target}`;
        }
        if (tries === 2) {
          throw new Error(`a click on ${selector}, made twice, ${missed}`);
        }
        console.log(`webkit: a click on ${selector} ${missed}: clicked again`);
      }
    },
    async setFile(selector, path) {
      await (await driver.findElement(By.css(selector))).sendKeys(path);
    },
    evaluate: (fn, ...args) => run(fn, args),
    script: (source) => driver.executeScript(source),
    waitFor: (fn, arg, timeout = 30_000) => waitUntil(() => run(fn, [arg]), String(fn).slice(0, 200), timeout),
    async screenshot(path) {
      writeFileSync(path, await driver.takeScreenshot(), 'base64');
    },
    // A download's row is shown above the page, which it makes shorter: a
    // click aimed before then lands where the row pushed something else.
    // Once the view has no height left, no row can take more of it.
    downloadShown: (heightBefore) =>
      waitUntil(
        () => run((h) => innerHeight < h || innerHeight <= 1, [heightBefore]),
        `a row for the download above the page (the view was ${heightBefore} px high)`,
      ),
    async viewport(width, height) {
      size = { width, height: height + 60 };
      await driver.manage().window().setRect(size);
    },
    // MiniBrowser shows each download as a row of a bar above the page,
    // which it keeps until a person closes it: some fourteen of them leave
    // the page no height. The bar goes with its window, so a new one of the
    // same size, at the same address, takes the old one's place.
    async clearDownloads() {
      const old = await driver.getWindowHandle();
      const url = await driver.getCurrentUrl();
      await driver.switchTo().newWindow('window');
      const fresh = await driver.getWindowHandle();
      await driver.switchTo().window(old);
      await driver.close();
      await driver.switchTo().window(fresh);
      tabs.splice(0, tabs.length, fresh);
      await driver.manage().window().setRect(size);
      await driver.get(url);
      return true;
    },
    async openTab(url) {
      await driver.switchTo().newWindow('tab');
      tabs.push(await driver.getWindowHandle());
      await driver.get(url);
    },
    useTab: (n) => driver.switchTo().window(tabs[n]),
    async closeTab(n) {
      await driver.switchTo().window(tabs[n]);
      await driver.close();
      tabs.splice(n, 1);
      await driver.switchTo().window(tabs[0]);
    },
    processes: () => processTree(server.pid),
    async close() {
      await driver.quit().catch(() => {});
      server.kill();
      await exited;
      await screen?.close();
    },
  };
}

// In the page: whether the element has a box, in the same place as at
// the frame before.
function stillWithBox(selector) {
  const element = document.querySelector(selector);
  const box = element?.getBoundingClientRect();
  const place = box && box.width > 0 && box.height > 0 ? `${box.top} ${box.left}` : null;
  const was = window.cropcostPlace;
  window.cropcostPlace = place;
  return place !== null && place === was;
}

// Until `check()` resolves to true, polled.
async function waitUntil(check, what, timeout = 30_000) {
  const until = Date.now() + timeout;
  while (!(await check())) {
    if (Date.now() > until) {
      throw new Error(`waited ${timeout} ms for ${what}`);
    }
    await new Promise((done) => setTimeout(done, 50));
  }
}

// Run in the page before a click: the element brought into view if it is
// not clear of the view's edges or something covers it (the cost bar held
// over the list), then seen in the same place on two frames running, and
// the next press watched for where it lands: whether the element still
// matches `selector` (a row reused for another crop no longer does).
async function aimAt(element, selector) {
  const EDGE = 48;
  const box = element.getBoundingClientRect();
  const seen = document.elementFromPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  if (
    box.top < EDGE ||
    box.bottom > innerHeight - EDGE ||
    box.left < 0 ||
    box.right > innerWidth ||
    !(seen && (element.contains(seen) || seen.contains(element)))
  ) {
    element.scrollIntoView({ block: 'center' });
  }
  // A frame, or a moment where the page draws none (its window hidden).
  const frame = () =>
    new Promise((done) => {
      requestAnimationFrame(() => done());
      setTimeout(done, 100);
    });
  const place = () => {
    const { top, left } = element.getBoundingClientRect();
    return `${top} ${left} ${innerHeight}`;
  };
  for (let was = place(), tries = 0; tries < 50; ++tries) {
    await frame();
    const now = place();
    if (now === was) {
      break;
    }
    was = now;
  }
  // Where the press goes down, where it is let go and whether a click
  // comes of it: a page that moves the element in between (as the focus
  // leaving a field changes what is above it) takes no click.
  const name = (/** @type {Element} */ target) => target.getAttribute?.('aria-label') || target.id || target.tagName;
  const watching = /** @type {const} */ (['pointerdown', 'pointerup', 'click']);
  for (const type of watching) {
    removeEventListener(type, window.cropcostWatch, true);
  }
  window.cropcostPress = null;
  window.cropcostWatch = (event) => {
    const target = /** @type {Element} */ (event.target);
    const top = Math.round(element.getBoundingClientRect().top);
    if (event.type === 'pointerdown') {
      window.cropcostPress = {
        on: element.contains(target),
        target: name(target),
        top,
        // A disabled button is pressed as any other, and takes no click.
        clicked: element.matches(':disabled'),
      };
    } else if (window.cropcostPress && event.type === 'pointerup') {
      Object.assign(window.cropcostPress, { released: name(target), topReleased: top });
    } else if (window.cropcostPress && event.type === 'click') {
      window.cropcostPress.clicked ||= element.contains(target);
      for (const type of watching) {
        removeEventListener(type, window.cropcostWatch, true);
      }
    }
  };
  for (const type of watching) {
    addEventListener(type, window.cropcostWatch, true);
  }
  return element.matches(selector);
}

// A process and all its descendants, from /proc.
function processTree(root) {
  const parents = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) {
      continue;
    }
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'latin1');
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone meanwhile
    }
  }
  const tree = [root];
  for (let i = 0; i < tree.length; ++i) {
    for (const [pid, parent] of parents) {
      if (parent === tree[i]) {
        tree.push(pid);
      }
    }
  }
  return tree;
}

// The memory of each process, in bytes: its proportional set size, which
// shares the pages several processes map among them, so that a sum over the
// browser's processes counts each page once; its resident size where the
// kernel gives no PSS.
export function memorySizes(pids) {
  const sizes = [];
  for (const pid of pids) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'latin1');
      const pss = /^Pss:\s*(\d+) kB$/m.exec(rollup);
      if (pss) {
        sizes.push({ pid, bytes: Number(pss[1]) * 1024 });
        continue;
      }
    } catch {
      // no smaps_rollup, or gone meanwhile
    }
    try {
      const rss = /^VmRSS:\s*(\d+) kB$/m.exec(readFileSync(`/proc/${pid}/status`, 'latin1'));
      if (rss) {
        sizes.push({ pid, bytes: Number(rss[1]) * 1024 });
      }
    } catch {
      // gone meanwhile
    }
  }
  return sizes;
}
