// The page's life as the crop list follows it: hidden, left, frozen in the
// back-forward cache, and shown again from it.
//
// A phone may drop a hidden page without a word, so a change not yet kept
// is kept as the page is hidden. A page kept in the back-forward cache is
// frozen with its workers, and a frozen worker never collects the program
// instances it ran (each holds a reservation of WebAssembly memory): a few
// such pages left Chromium none for a new page's program. The list's
// workers hold nothing the list cannot ask again, so they go as the page is
// frozen, and new ones come when it is shown again.

/**
 * @param {Document} document
 * @param {{ onHidden: () => void, onLeft: () => void, onFrozen: () => void, onShownAgain: () => void }} handlers
 */
export function followPageLife(document, { onHidden, onLeft, onFrozen, onShownAgain }) {
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') {
      onHidden();
    }
  });
  addEventListener('pagehide', (event) => {
    onLeft();
    if (event.persisted) {
      onFrozen();
    }
  });
  addEventListener('pageshow', (event) => {
    if (event.persisted) {
      onShownAgain();
    }
  });
}
