// Where a worker saves transcripts, without a browser: one whose site data
// is blocked refuses the worker's lock and its storage alike, each with a
// SecurityError. The worker then saves to memory, says why, and leaves no
// promise rejected unhandled (a browser reports each one as the page's error).
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openShelf } from '../program/transcript.js';

test('a worker whose site data is blocked saves to memory, with nothing rejected unhandled', async () => {
  const refused = () => Promise.reject(new DOMException('The request was denied.', 'SecurityError'));
  const unhandled = [];
  const note = (reason) => unhandled.push(reason);
  process.on('unhandledRejection', note);
  const navigator = { locks: { request: refused, query: refused }, storage: { getDirectory: refused } };
  Object.defineProperty(globalThis, 'navigator', { value: navigator, configurable: true, writable: true });
  try {
    const shelf = await openShelf();
    assert.equal(shelf.storage, 'memory');
    assert.equal('reason' in shelf && shelf.reason, 'SecurityError: The request was denied.');
    // A rejection left unhandled is reported once the microtasks after it
    // have run, before the next turn of the event loop.
    await new Promise((done) => setImmediate(done));
  } finally {
    process.off('unhandledRejection', note);
  }
  assert.deepEqual(unhandled.map(String), []);
});
