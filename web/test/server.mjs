// A plain static file server on the loopback, as any static host: the
// page's folder, no headers beyond the type. A case can have some of its
// files fail (404) or held back until released (a stalled load), some
// served changed (`rewrite`: a path's function of the file's text), headers
// added (how long a browser may keep a file, say), and the
// folder served changed, as a host's is by a new release (`serveFrom`).
import { existsSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';

const types = {
  '.html': 'text/html',
  '.css': 'text/css',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain',
};

export async function serve(dir, { fail = [], hold = [], rewrite = {}, headers = {} } = {}) {
  const served = [];
  const held = [];
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://host').pathname;
    const name = path === '/' ? '/index.html' : path;
    served.push(path);
    const file = join(dir, normalize(name));
    if (fail.includes(name) || !file.startsWith(dir) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    const send = () => {
      response.writeHead(200, { ...headers, 'content-type': types[extname(name)] ?? 'application/octet-stream' });
      response.end(rewrite[name] ? rewrite[name](readFileSync(file, 'utf8')) : readFileSync(file));
    };
    if (hold.includes(name)) {
      held.push(send);
    } else {
      send();
    }
  });
  await /** @type {Promise<void>} */ (new Promise((done) => server.listen(0, '127.0.0.1', done)));
  return {
    origin: `http://127.0.0.1:${/** @type {import('node:net').AddressInfo} */ (server.address()).port}`,
    served,
    held: () => held.length,
    serveFrom(next) {
      dir = next;
    },
    release() {
      held.splice(0).forEach((send) => send());
    },
    async close() {
      const closed = new Promise((done) => server.close(done));
      server.closeAllConnections();
      await closed;
    },
  };
}
