// Says why the page does not start when its module script cannot run. This
// small classic script is deferred and comes first, so it runs before that
// script, which is deferred too, runs or fires its error event. A browser
// does not run module scripts from a page opened as a file; over HTTP a
// failure is the server's.
'use strict';
(function () {
  const started = () => 'started' in document.documentElement.dataset;
  const report = (message) => {
    if (started()) {
      return;
    }
    const status = document.getElementById('status');
    if (location.protocol === 'file:') {
      document.getElementById('file-hint').hidden = false;
    } else if (status) {
      status.textContent = message;
    }
    for (const id of ['new-run', 'open-file', 'end-input', 'save']) {
      const control = document.getElementById(id);
      if (control) {
        control.disabled = true;
      }
    }
  };
  document.addEventListener('error', (event) => {
    if (event.target instanceof HTMLScriptElement) {
      report('The page\'s script did not load. Reload the page to try again.');
    }
  }, true);
  setTimeout(() => report('The page\'s script has not loaded yet. Reload the page to try again.'), 10000);
}());
