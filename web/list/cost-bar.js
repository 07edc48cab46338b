// The crop list's cost bar: the cost line and the row buttons, held at the
// bottom of what the person sees (cropcost.css makes it sticky), and what a
// screen reader hears of the cost.
//
// Chrome on Android makes the page's height what its keyboard leaves (the
// viewport's interactive-widget=resizes-content), so the sticky bar stays
// above the keyboard there by itself. iOS Safari lays the keyboard over the
// page instead: only the visual viewport shrinks, and the bar is lifted by
// the part of the layout viewport below it (--under-view). A field being
// typed in is scrolled out from under the bar (by scroll-padding-bottom of
// --cost-bar, the bar's height, where the browser takes it, and by hand):
// when it takes the keyboard, when the visual viewport is resized (a
// keyboard shown, a phone turned), and when the bar grows over it; not when
// the person scrolls it away.
//
// With the keyboard up (a visual viewport at most COMPACT_HEIGHT tall) the
// bar is compact: the row buttons and one line of the cost, so that it
// leaves most of what is in view to the list.
export const COMPACT_HEIGHT = 448;

export class CostBar {
  constructor(document, bar) {
    this.document = document;
    this.bar = bar;
    this.view = document.defaultView.visualViewport ?? null;
    // The field last seen in view, which the bar's growth must not hide.
    this.held = null;
    const root = document.documentElement;
    // After the browser's own scroll to the field, as after a focus below.
    this.view?.addEventListener('resize', () => {
      this.place();
      requestAnimationFrame(() => this.uncover(true));
    });
    this.view?.addEventListener('scroll', () => this.place());
    let looking = false;
    document.addEventListener(
      'scroll',
      () => {
        if (!looking) {
          looking = true;
          requestAnimationFrame(() => {
            looking = false;
            this.uncover(false);
          });
        }
      },
      { capture: true, passive: true },
    );
    new ResizeObserver(() => {
      root.style.setProperty('--cost-bar', `${Math.ceil(bar.getBoundingClientRect().height)}px`);
      this.uncover(this.held === this.document.activeElement);
    }).observe(bar);
    // After the browser's own scroll to the field, and the rows' reveal.
    document.addEventListener('focusin', () => requestAnimationFrame(() => this.uncover(true)));
    this.place();
  }

  // The bar lifted by what of the layout viewport is below the visual one,
  // and compact where what is in view is short.
  place() {
    const root = this.document.documentElement;
    const { view } = this;
    const under = view ? Math.max(0, root.clientHeight - view.offsetTop - view.height) : 0;
    root.style.setProperty('--under-view', `${Math.round(under)}px`);
    this.bar.classList.toggle('compact', (view?.height ?? this.document.defaultView.innerHeight) <= COMPACT_HEIGHT);
  }

  // The field holding the keyboard, if the bar or the edge of the visual
  // viewport hides any of it, scrolled into view above the bar, when `bring`.
  uncover(bring) {
    const field = this.document.activeElement;
    if (!field?.matches?.('#list-view input') || field.type === 'file' || !this.bar.offsetParent) {
      this.held = null;
      return;
    }
    // How far it is from where it is seen whole: up (< 0) or down, the bar
    // placed first for where the visual viewport now is.
    const off = () => {
      this.place();
      const { top, bottom } = field.getBoundingClientRect();
      const seenTop = this.view?.offsetTop ?? 0;
      const seenBottom = Math.min(
        this.bar.getBoundingClientRect().top,
        this.view ? this.view.offsetTop + this.view.height : Infinity,
      );
      return top < seenTop ? top - seenTop : Math.max(0, bottom - seenBottom);
    };
    let by = off();
    if (by !== 0 && bring) {
      // The list's own scroll and the page's; WebKitGTK's scrollIntoView
      // leaves the field under the bar, so the rest is scrolled by hand.
      field.scrollIntoView({ block: 'nearest' });
      by = off();
      if (by !== 0) {
        this.document.defaultView.scrollBy(0, by);
        by = off();
      }
    }
    this.held = by !== 0 && !bring ? null : field;
  }
}

// What a screen reader hears of the cost: not each state the cost line
// passes through while the person types (every key would be read out), but
// the cost once it has settled: the line unchanged for SETTLE_MS, not being
// worked out, and a cost or why there is none, said once each time it
// differs from what was last said. A list that waits for a field is not
// said: the field itself says why it holds no value (aria-invalid and its
// description), and the cost line says which field it waits for to anyone
// who reads it.
export const SETTLE_MS = 1000;

export class CostAnnouncer {
  constructor(shown, region) {
    this.shown = shown;
    this.region = region;
    this.last = '';
    /** @type {ReturnType<typeof setTimeout> | undefined} */
    this.timer = undefined;
    new MutationObserver(() => {
      clearTimeout(this.timer);
      this.timer = setTimeout(() => this.announce(), SETTLE_MS);
    }).observe(shown, { childList: true, characterData: true, subtree: true, attributes: true });
  }

  announce() {
    const text = this.shown.textContent;
    const waiting = this.shown.classList.contains('waiting');
    if (this.shown.hasAttribute('aria-busy') || waiting || !/^(cost=|No cost)/.test(text) || text === this.last) {
      return;
    }
    this.last = text;
    this.region.textContent = text;
  }
}
