// The page's two views, the crop list and the console: the one shown is in
// the address (#list, #console), so that a link opens either, and the last
// one used comes back when the address names none. A first visit, which has
// none, opens on the list: a list to correct says more of what the page
// does than a prompt.
const VIEWS = ['list', 'console'];
const REMEMBERED = 'cropcost-view';

/**
 * @param {Document} document
 * @param {{ shown?: (view: string) => void }} [handlers] `shown(view)` is told the view now shown.
 */
export function showViews(document, { shown = () => {} } = {}) {
  const remembered = () => {
    try {
      return localStorage.getItem(REMEMBERED);
    } catch {
      return null;
    }
  };
  const show = () => {
    const asked = location.hash.slice(1);
    const view = VIEWS.includes(asked) ? asked : VIEWS.includes(remembered()) ? remembered() : 'list';
    for (const name of VIEWS) {
      document.getElementById(`${name}-view`).hidden = name !== view;
      const link = document.getElementById(`to-${name}`);
      if (name === view) {
        link.setAttribute('aria-current', 'page');
      } else {
        link.removeAttribute('aria-current');
      }
    }
    try {
      localStorage.setItem(REMEMBERED, view);
    } catch {
      // Without storage the view is the address's, or the list.
    }
    shown(view);
    return view;
  };
  addEventListener('hashchange', show);
  return {
    show,
    go: (view) => {
      location.hash = view;
    },
  };
}
