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

  explain(e) {
    this.cost = e.cost;
    const range = netRange(e);
    const held = e.netHeld === e.net ? '' : ` (held as ${e.netHeld})`;
    const comes = {
      whole: `whole part ${e.cost}`,
      above: `beyond the largest cost there is: cost=${e.cost}`,
      below: `beyond the smallest cost there is: cost=${e.cost}`,
      nan: `not a number, which costs ${e.cost}`,
    }[e.whole];
    const rule =
      e.net === 'nan'
        ? `The net amount is not a number (the rain values are infinite, of opposite signs): ${comes}.`
        : `Net ${e.net}${held} is ${range}, the tariff's ${bandOrdinal(e.band)} band: ` +
          `${e.rule} = ${e.value}, ${comes}.`;
    const line = (className, text) => {
      const made = this.document.createElement('p');
      made.className = className;
      made.textContent = text;
      return made;
    };
    this.shown.replaceChildren(
      line('explained-head', `Why cost=${e.cost}:`),
      line('explained-figure', `The crops' total value: ${e.total}.`),
      line('explained-figure', `The rain average: ${e.average}.`),
      line('explained-figure', `The net amount, the total less the average: ${e.net}.`),
      line('explained-rule', rule),
    );
  }
}
