// The pictures in the README and docs/web-list.md, made again from the page
// as built: the crop list at a phone's width (360x640) in the dark and the
// light theme, a crop just removed, with each crop's worth and the line
// that offers Undo; then its cost explained under the chart. Chromium only:
// it is the engine whose driver can ask for a theme.
//
//   CROPCOST_PAGE  the page (build/wasi/page); the pictures go to docs/.
import { join } from 'node:path';

import { launch } from './browsers.mjs';
import { consolePage } from './console-page.mjs';
import { EXAMPLE, listPage } from './list-page.mjs';
import { serve } from './server.mjs';
import { pageDir, top } from './settings.mjs';

// The README's list (the first visit's example) and a crop more to remove.
const list = { ...EXAMPLE, crops: [...EXAMPLE.crops, [7, 'c']] };
const docs = join(top, 'docs');

const b = await launch('chromium');
const server = await serve(pageDir);
try {
  const consoleView = consolePage(b, 'chromium');
  const listView = listPage(b, {
    engine: 'chromium',
    visit: (url) => b.goto(url),
    text: consoleView.text,
    save: consoleView.save,
  });
  await b.viewport(360, 640);
  for (const [scheme, picture] of [
    ['dark', 'web-list-phone.png'],
    ['light', 'web-list-phone-light.png'],
  ]) {
    await b.colorScheme(scheme);
    await b.goto(`${server.origin}/#list`);
    await listView.waitForShown();
    await listView.typeToCost(list);
    // Crop 3 chosen by its number and removed: the list is the README's.
    await listView.chooseCrop(2);
    await b.click('#remove-crop');
    await listView.waitForCount(2);
    await listView.waitForExplanation('Why cost=', 15_000);
    await b.evaluate(() => window.scrollTo(0, 0));
    await b.screenshot(join(docs, picture));
    console.log(`docs/${picture}: ${scheme}, at 360x640`);
  }
  await b.evaluate(() => document.getElementById('tariff-chart').scrollIntoView());
  await b.screenshot(join(docs, 'web-list-explained.png'));
  console.log('docs/web-list-explained.png: light, at 360x640');
} finally {
  await b.close();
  await server.close();
}
