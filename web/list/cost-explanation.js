// Why the list costs what it shows (#cost-explained), in words around
// cost-explained.wasm's figures; without them, only why there are none: an
// older list's are never left showing as this one's. Nothing else writes it.
import { bandOrdinal, netRange } from './tariff-bands.js';

/**
 * 'working': the figures shown are the list's before its last change, and
 * say so; 'coming': cost-explained.wasm is still loading; 'failed': why the
 * explanation failed; 'waiting' and 'none' (no cost) show nothing.
 * @typedef {{ kind: 'waiting' | 'working' | 'coming' | 'none' }
 *   | { kind: 'failed', why: string }
 *   | { kind: 'explained', explained: any }} ExplanationState
 */

export class CostExplanation {
  constructor(document, shown) {
    this.document = document;
    this.shown = shown;
    // The cost the figures shown explain, which a list being worked out
    // again names; undefined once none are shown.
    this.cost = undefined;
    // Whether the person opened the exact figures: they stay open as the
    // explanation follows the list.
    this.exactOpen = false;
  }

  /** @param {ExplanationState} state */
  show(state) {
    const { shown } = this;
    if (state.kind === 'coming') {
      shown.removeAttribute('aria-busy');
      shown.classList.remove('working', 'failed');
      shown.textContent = 'Why this is the cost: coming in a moment.';
      return;
    }
    shown.classList.toggle('working', state.kind === 'working');
    shown.classList.toggle('failed', state.kind === 'failed');
    if (state.kind === 'working') {
      shown.setAttribute('aria-busy', 'true');
      const heading = shown.querySelector('.explained-head');
      if (heading && this.cost !== undefined) {
        heading.textContent = `Why the list before the last change cost ${this.cost} (working out the new one…):`;
      } else {
        shown.textContent = '';
      }
      return;
    }
    shown.removeAttribute('aria-busy');
    this.cost = undefined;
    if (state.kind === 'failed') {
      shown.textContent = `No explanation: ${state.why}.`;
    } else if (state.kind === 'explained') {
      this.explain(state.explained);
    } else {
      shown.textContent = '';
    }
  }

  // The figures as a person reads them (cost-explained.wasm's, rounded to
  // two decimals where that says the same), and the exact ones, the float
  // and double values the program works on, a tap away.
  explain(e) {
    this.cost = e.cost;
    const range = netRange(e);
    const held = e.netHeld === e.net ? '' : ` (held as ${e.netHeld})`;
    const beyond = {
      above: `beyond the largest cost there is: cost=${e.cost}`,
      below: `beyond the smallest cost there is: cost=${e.cost}`,
      nan: `not a number, which costs ${e.cost}`,
    }[e.whole];
    const rule = (net, ruled, value, comes) =>
      e.net === 'nan'
        ? `The net amount is not a number (the rain values are infinite, of opposite signs): ${comes}.`
        : `Net ${net} is ${range}, the tariff's ${bandOrdinal(e.band)} band: ${ruled} = ${value}, ${comes}.`;
    const line = (className, text) => {
      const made = this.document.createElement('p');
      made.className = className;
      made.textContent = text;
      return made;
    };
    const exact = this.document.createElement('details');
    exact.className = 'explained-exact';
    exact.open = this.exactOpen;
    exact.addEventListener('toggle', () => {
      this.exactOpen = exact.open;
    });
    const summary = this.document.createElement('summary');
    summary.textContent = 'Exact figures';
    exact.append(
      summary,
      line('explained-figure', `The crops' total value: ${e.total}.`),
      line('explained-figure', `The rain average: ${e.average}.`),
      line('explained-figure', `The net amount: ${e.net}${held}.`),
      line('explained-rule', rule(`${e.net}${held}`, e.rule, e.value, beyond ?? `whole part ${e.cost}`)),
    );
    this.shown.replaceChildren(
      line('explained-head', `Why cost=${e.cost}:`),
      line('explained-figure', `The crops' total value: ${e.plainTotal}.`),
      line('explained-figure', `The rain average: ${e.plainAverage}.`),
      line('explained-figure', `The net amount, the total less the average: ${e.plainNet}.`),
      line('explained-rule', rule(e.plainNet, e.plainRule, e.plainValue, beyond ?? `so the cost is ${e.cost}`)),
      exact,
    );
  }
}
