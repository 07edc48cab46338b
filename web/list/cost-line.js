// The list's cost line: the program's cost of the list (#list-cost), or
// what it waits for, and the band beside it (#cost-band). Nothing else
// writes either: the list shows a state here, and this says it in words, in
// aria-busy and in the classes cropcost.css fades or marks it by.
import { CostAnnouncer } from './cost-bar.js';
import { bandBeside } from './tariff-bands.js';

/**
 * @typedef {{ kind: 'reading' }
 *   | { kind: 'none' }
 *   | { kind: 'failed', why: string }
 *   | { kind: 'waiting', field: string }
 *   | { kind: 'working' }
 *   | { kind: 'cost', cost: string | number, explained?: any }} CostState
 */

export class CostLine {
  // The cost line's output, the band's span, and the live region a screen
  // reader hears the settled cost from.
  constructor(output, band, region) {
    this.output = output;
    this.band = band;
    // The cost the line last showed as a cost, "cost=N", which a line
    // working out the next one, or waiting for a field, still shows; null
    // once the list was replaced.
    this.before = null;
    this.announcer = new CostAnnouncer(output, region);
  }

  /** @param {CostState} state */
  show(state) {
    const { output } = this;
    switch (state.kind) {
      // The kept list being read: the line's words alone, as its cost is
      // asked for as soon as it is read.
      case 'reading':
        this.write('cost: reading the list kept in this browser…');
        return;
      case 'none':
        this.write('No cost: the program could not be loaded.');
        break;
      case 'failed':
        output.removeAttribute('aria-busy');
        output.classList.remove('working');
        this.write(`No cost: the program failed (${state.why}).`);
        break;
      case 'waiting':
        // A cost shown stays while a field is filled in, said to be the
        // list's so far; nothing is being worked out now, so it is not busy.
        this.write(
          this.before ? `${this.before} so far, waiting for ${state.field}` : `cost: waiting for ${state.field}`,
        );
        output.removeAttribute('aria-busy');
        output.classList.remove('working');
        output.classList.add('waiting');
        break;
      case 'working': {
        // Until the program answers, the cost shown is an old list's: it
        // says so, in its words as well as by aria-busy.
        output.setAttribute('aria-busy', 'true');
        output.classList.add('working');
        const { before } = this;
        this.write(before ? `${before} (before the last change: working out the new cost…)` : 'cost: working it out…');
        break;
      }
      case 'cost':
        output.removeAttribute('aria-busy');
        output.classList.remove('waiting', 'working');
        this.write(`cost=${state.cost}`);
        this.band.textContent = state.explained ? bandBeside(state.explained) : '';
        return;
    }
    this.band.textContent = '';
  }

  // The list was replaced (a file, Clear, Undo, another tab's): the cost
  // shown before is no longer this list's so far.
  forget() {
    this.before = null;
  }

  write(text) {
    this.output.textContent = text;
    this.before = /^cost=-?\d+/.exec(text)?.[0] ?? null;
  }
}
