// The list's cost as it stands: asked of the program's worker as the list
// changes, and shown in the cost line, its explanation and the tariff's
// chart. A field whose text is no value makes the cost wait for it. While an
// answer is awaited, changes only mark it stale: the next question is the
// latest list.
import { CostExplanation } from './cost-explanation.js';
import { CostLine } from './cost-line.js';
import { unlessStopped } from './list-client.js';
import { CHART_NETS } from './chart-nets.js';
import { TariffChart } from './tariff-chart.js';

// Said under the chart while cost-explained.wasm is still loading.
const EXPLANATION_COMING = 'coming';

export class ListCost {
  // The cost line, its explanation and the chart, each the one writer of
  // its part of the view.
  #line;
  #explanation;
  #chart;
  // The program's worker (list-client.js).
  #requests;
  // The list as it stands, and whether the view can ask its cost yet: the
  // kept list is read, and the program started.
  #list;
  #loading;
  #started;
  // An edit came while a cost was being worked out: asked again once it is in.
  #stale = false;
  // The number of the latest cost asked: an answer to an earlier one is
  // the cost of a list that has changed since.
  #costsAsked = 0;
  // The net amounts of the chart last asked for, the first its bands.
  #chartAsked = CHART_NETS;
  // Why the cost comes without its explanation, if it does: still coming,
  // or why it could not be loaded.
  #noExplainer = null;

  // `list()` gives the list as it stands; `loading()` and `started()`
  // where the view is in its life cycle.
  constructor(document, requests, { list, loading, started }) {
    const get = (id) => document.getElementById(id);
    this.#chart = new TariffChart(get('tariff-chart'), get('band'));
    this.#line = new CostLine(get('list-cost'), get('cost-band'), get('cost-said'));
    this.#explanation = new CostExplanation(document, get('cost-explained'));
    this.#requests = requests;
    this.#list = list;
    this.#loading = loading;
    this.#started = started;
  }

  // The kept list is being read.
  showReading() {
    this.#line.show({ kind: 'reading' });
  }

  showNoProgram() {
    this.#line.show({ kind: 'none' });
    this.#explanation.show({ kind: 'none' });
  }

  // The program: the costs can be worked out. Their explanation waits for
  // its own module, and says it is coming.
  onProgramLoaded() {
    this.#noExplainer = EXPLANATION_COMING;
  }

  // The module that explains the cost, or why there is none: the cost shown
  // is asked again with its explanation.
  onExplainerLoaded(explainer) {
    if (explainer instanceof WebAssembly.Module) {
      this.#requests.setExplainer(explainer);
      this.#noExplainer = null;
    } else {
      this.#noExplainer = `the explanation could not be loaded: ${explainer?.failed}`;
    }
    if (!this.#started() || this.#loading() || this.#list().waitingFor()) {
      return;
    }
    // An answer on its way is the list's without the explanation: the
    // cost is asked again once it is in.
    if (this.#requests.busy) {
      this.#stale = true;
    } else {
      this.#askCost();
    }
  }

  // The program started: the chart, then the cost.
  begin() {
    this.askTariff();
    this.update();
  }

  // A worker again, after the last failed or went with the page: the chart
  // where it was never drawn, and the cost.
  resume(nets = CHART_NETS) {
    if (!this.#chart.costs) {
      this.askTariff(nets);
    }
    this.update();
  }

  // A worker runs again after a failure: the chart last asked for.
  onWorkerBack() {
    this.resume(this.#chartAsked);
  }

  // What was awaited went with its worker (the page left for the
  // back-forward cache).
  forget() {
    this.#stale = false;
  }

  // Work that must not wait took the spare: the cost is asked again at the
  // next answer, and the chart if it was never drawn.
  abandon() {
    this.#stale = true;
    if (!this.#chart.costs) {
      this.askTariff();
    }
  }

  onAnswered() {
    if (!this.#requests.busy && this.#stale) {
      this.update();
    }
  }

  // The cost of the list as it stands: asked of the program unless a field
  // holds no value. A list `replaced` (a file, Clear, Undo) has no cost so
  // far until its own is shown.
  update({ replaced = false } = {}) {
    if (replaced) {
      this.#line.forget();
    }
    if (this.#loading()) {
      return;
    }
    const waiting = this.#list().waitingFor();
    if (waiting) {
      this.#stale = false;
      this.#line.show({ kind: 'waiting', field: waiting });
      this.#chart.mark(null);
      this.#explanation.show({ kind: 'waiting' });
      return;
    }
    if (!this.#started()) {
      return;
    }
    this.#line.show({ kind: 'working' });
    this.#explanation.show({ kind: 'working' });
    if (this.#requests.busy) {
      this.#stale = true;
      return;
    }
    this.#stale = false;
    this.#askCost();
  }

  // The chart at `nets`: only the latest asked is drawn.
  askTariff(nets = CHART_NETS) {
    this.#chartAsked = nets;
    this.#requests
      .tariff(nets)
      .then(({ costs }) => {
        if (nets === this.#chartAsked) {
          this.#chart.draw(costs, nets);
        }
      })
      .catch(unlessStopped);
  }

  // The program's cost of the list as it stands, and why, shown once it
  // answers unless the list has changed since; with the chart around its
  // net amount, where that is not the chart drawn.
  #askCost() {
    const list = this.#list().values();
    const asked = ++this.#costsAsked;
    this.#requests
      .cost(list, this.#chartAsked)
      .then(({ cost, failed, explained, unexplained, chart }) => {
        if (failed) {
          this.#line.show({ kind: 'failed', why: failed });
          this.#chart.mark(null);
          this.#explanation.show({ kind: 'none' });
          return;
        }
        if (asked !== this.#costsAsked || this.#stale || this.#list().waitingFor()) {
          return;
        }
        this.#line.show({ kind: 'cost', cost, explained });
        this.#explanation.show(this.#explanationOf(explained, this.#noExplainer ?? unexplained));
        if (chart) {
          // A tariff asked before this is no longer the chart to draw.
          this.#chartAsked = chart.nets;
          this.#chart.draw(chart.costs, chart.nets);
        }
        this.#chart.mark(cost, explained);
      })
      .catch(unlessStopped);
  }

  // What the explanation shows of a cost's answer: its figures, else why
  // there are none.
  /** @returns {import('./cost-explanation.js').ExplanationState} */
  #explanationOf(explained, unexplained) {
    if (explained) {
      return { kind: 'explained', explained };
    }
    if (unexplained === EXPLANATION_COMING) {
      return { kind: 'coming' };
    }
    return unexplained ? { kind: 'failed', why: unexplained } : { kind: 'none' };
  }
}
