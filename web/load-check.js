// Says why the page does not start when its module scripts cannot run. This
// small classic script is deferred and comes first, so it runs before the
// entry script, which is deferred too, runs or fires its error event. A browser
// does not run module scripts from a page opened as a file; over HTTP a
// failure is the server's, and the file and the server's answer are named.
'use strict';
(function () {
  const started = () => 'started' in document.documentElement.dataset;
  const report = (message) => {
    if (started()) {
      return;
    }
    // Its message is the console's: the console is shown in the list's place.
    document.documentElement.dataset.stopped = '';
    const status = document.getElementById('status');
    if (location.protocol === 'file:') {
      document.getElementById('file-hint').hidden = false;
    } else if (status) {
      status.textContent = message;
    }
    for (const id of ['new-run', 'open-file', 'end-input', 'save']) {
      const control = /** @type {HTMLButtonElement | HTMLInputElement | null} */ (document.getElementById(id));
      if (control) {
        control.disabled = true;
      }
    }
  };
  // The first of the page's scripts that the server does not give, and its
  // answer; the error event itself says neither.
  const missing = async () => {
    // A script has a src and a link an href.
    /** @type {NodeListOf<Element & { src?: string, href?: string }>} */
    const scripts = document.querySelectorAll('script[type=module][src], link[rel=modulepreload]');
    for (const element of scripts) {
      const url = element.src || element.href;
      try {
        const response = await fetch(url, { cache: 'no-store' });
        if (!response.ok) {
          return `${new URL(url).pathname.split('/').pop()} answered ${response.status} ${response.statusText}`.trim();
        }
      } catch (error) {
        return `${new URL(url).pathname.split('/').pop()} could not be fetched (${error.message})`;
      }
    }
    return null;
  };
  document.addEventListener(
    'error',
    async (event) => {
      if (event.target instanceof HTMLScriptElement) {
        const why = location.protocol === 'file:' ? null : await missing();
        report(`The page's script did not load${why ? `: ${why}` : ''}. Reload the page to try again.`);
      }
    },
    true,
  );
  // The page's modules are imported after its first paint
  // (start-after-paint.js), and a failed import fires no error event.
  document.addEventListener('cropcost-start-failed', async () => {
    const why = await missing();
    report(`The page's script did not load${why ? `: ${why}` : ''}. Reload the page to try again.`);
  });
  setTimeout(() => report("The page's script has not loaded yet. Reload the page to try again."), 10000);
})();
