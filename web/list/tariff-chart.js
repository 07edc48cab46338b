// The tariff as a chart: the cost against the net amount (the crops' total
// less the rain average), drawn around a list's net amount, with the list's
// band shaded, its cost marked on it and its band named in words beside it,
// which is what a screen reader reads. Every cost drawn is the program's own
// at that net amount (the worker runs it there), and the list's net amount
// and its band's ends are cost-explained.wasm's; only where the chart puts
// its points is chosen here: at its ends and where the four bands meet, as
// the tariff is a straight line within each band, and, on a chart around a
// net amount far beyond them, at even steps between, where the cost may
// reach the int32 limits and stay there.
import { bandCaption, noBandCaption } from './tariff-bands.js';

export const CHART_NETS = [-5, 5, 15, 20, 30];
const EDGES = CHART_NETS.slice(1, -1);
const STEPS = 8;
const SVG = 'http://www.w3.org/2000/svg';
const WIDTH = 320;
const HEIGHT = 210;
const RIGHT = 10;
const TOP = 10;
const BOTTOM = 32;
// The labels' size, in the chart's units: at a phone's 360 px the chart is
// about 320 px wide, so they show at 13 px or so. A digit is at most this
// wide at that size.
const DIGIT = 8;
const ABOUT = "The tariff: the cost against the net amount (the crops' total less the rain average).";

const makeElement = (name, attributes, text) => {
  const made = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) {
    made.setAttribute(key, value);
  }
  if (text !== undefined) {
    made.textContent = text;
  }
  return made;
};

// A round number at least as far from 0 as `value`, of the same sign: 1,
// 2, 2.5 or 5 times a power of ten.
function roundAway(value) {
  const size = Math.abs(value);
  const power = 10 ** Math.floor(Math.log10(size));
  const step = [1, 2, 2.5, 5, 10].find((m) => m * power >= size) * power;
  return Math.sign(value) * step;
}

// The net amounts a chart around `net` is drawn at: the four bands from -5
// to 30, or, for a net amount beyond them, its band from where the bands
// meet (20, or 5 below) to a round number at least a quarter again as far
// out. A net amount that is no number, or infinite, is on no chart: the
// bands are drawn.
export function chartNets(net) {
  if (!Number.isFinite(net) || (net >= CHART_NETS[0] && net <= CHART_NETS.at(-1))) {
    return CHART_NETS;
  }
  const [start, end] = net > 0 ? [EDGES.at(-1), roundAway(net * 1.25)] : [roundAway(net * 1.25), EDGES[0]];
  return Array.from({ length: STEPS + 1 }, (_, i) => (i === STEPS ? end : start + ((end - start) * i) / STEPS));
}

export class TariffChart {
  constructor(svg, caption) {
    this.svg = svg;
    this.caption = caption;
    this.costs = null;
    this.nets = null;
    // The program's costs where the bands meet, which name a cost's band.
    this.edgeCosts = null;
    // The cost marked, with its explanation, marked again on each draw.
    this.cost = null;
    this.explained = null;
    // The drawing's left edge, its scales, and the band and marker drawn.
    this.left = 0;
    this.x = (/** @type {number} */ net) => net;
    this.y = (/** @type {number} */ cost) => cost;
    this.band = null;
    this.marker = null;
  }

  // The program's costs at `nets` (CHART_NETS, or chartNets' of a net amount).
  draw(costs, nets = CHART_NETS) {
    this.costs = costs;
    this.nets = nets;
    if (nets === CHART_NETS) {
      this.edgeCosts = costs.slice(1, -1);
    }
    const low = Math.min(...costs);
    const high = Math.max(...costs);
    const around = nets !== CHART_NETS;
    // The cost labels: where the bands meet, and the ends of a chart around a net amount.
    const costLabels = nets
      .map((net, i) => i)
      .filter((i) => EDGES.includes(nets[i]) || (around && (i === 0 || i === nets.length - 1)));
    const netLabels = around ? [0, nets.length - 1] : nets.map((net, i) => i);
    const left = 8 + DIGIT * Math.max(...costLabels.map((i) => String(costs[i]).length));
    this.left = left;
    this.x = (net) => left + ((net - nets[0]) / (nets.at(-1) - nets[0])) * (WIDTH - left - RIGHT);
    this.y = (cost) => TOP + (high === low ? 0.5 : (high - cost) / (high - low)) * (HEIGHT - TOP - BOTTOM);
    const svg = this.svg;
    svg.replaceChildren();
    const baseline = HEIGHT - BOTTOM;
    this.band = makeElement('rect', { class: 'band', x: left, y: TOP, width: 0, height: baseline - TOP });
    svg.append(this.band);
    svg.append(makeElement('line', { class: 'axis', x1: left, y1: baseline, x2: WIDTH - RIGHT, y2: baseline }));
    svg.append(makeElement('line', { class: 'axis', x1: left, y1: TOP, x2: left, y2: baseline }));
    for (const edge of EDGES) {
      if (edge > nets[0] && edge < nets.at(-1)) {
        const x = this.x(edge);
        svg.append(makeElement('line', { class: 'edge', x1: x, y1: TOP, x2: x, y2: baseline }));
      }
    }
    for (const i of netLabels) {
      // At the right end, a long label ends there rather than past the chart.
      const anchor = around && i === nets.length - 1 ? 'end' : 'middle';
      svg.append(
        makeElement(
          'text',
          {
            class: 'label',
            x: around && i > 0 ? WIDTH - RIGHT : this.x(nets[i]),
            y: HEIGHT - 6,
            'text-anchor': anchor,
          },
          nets[i],
        ),
      );
    }
    for (const i of costLabels) {
      svg.append(
        makeElement('text', { class: 'label', x: left - 4, y: this.y(costs[i]) + 4, 'text-anchor': 'end' }, costs[i]),
      );
    }
    svg.append(
      makeElement('polyline', {
        class: 'curve',
        points: nets.map((net, i) => `${this.x(net)},${this.y(costs[i])}`).join(' '),
      }),
    );
    this.marker = makeElement('g', { class: 'marker' });
    svg.append(this.marker);
    this.mark(this.cost, this.explained);
  }

  // Marks a cost (or none, where the list has none yet) and names its band:
  // at the list's net amount and with its band shaded where the list's
  // explanation (cost-explained.wasm's) gives them, else where the drawn
  // tariff reaches the cost.
  mark(cost, explained = null) {
    this.cost = cost;
    this.explained = explained;
    this.marker?.replaceChildren();
    this.band?.setAttribute('width', 0);
    if (cost === null || cost === undefined || !this.costs) {
      this.caption.textContent = ABOUT;
      return;
    }
    const { costs, nets } = this;
    if (explained?.net === 'nan') {
      this.caption.textContent = noBandCaption(cost);
    } else if (this.edgeCosts) {
      const edges = this.edgeCosts;
      // The explanation's band, where there is one: a cost where two bands
      // meet (50 at net 15) is in the range of both.
      const band = explained ? explained.band : edges.filter((edge) => cost >= edge).length + 1;
      this.caption.textContent = bandCaption(cost, band, edges);
    }
    let net = null;
    const at = explained ? Number(explained.netHeld) : NaN;
    if (explained && Number.isFinite(at) && at >= nets[0] && at <= nets.at(-1)) {
      net = at;
      const from = explained.from === '' ? -Infinity : Number(explained.from);
      const to = explained.to === '' ? Infinity : Number(explained.to);
      const x1 = this.x(Math.max(from, nets[0]));
      const x2 = this.x(Math.min(to, nets.at(-1)));
      this.band.setAttribute('x', x1);
      this.band.setAttribute('width', Math.max(0, x2 - x1));
    } else if (!explained) {
      // Where the line reaches the cost, between the two points about it.
      for (let i = 1; i < costs.length && net === null; ++i) {
        if (cost >= costs[i - 1] && cost <= costs[i]) {
          const part = costs[i] === costs[i - 1] ? 0 : (cost - costs[i - 1]) / (costs[i] - costs[i - 1]);
          net = nets[i - 1] + part * (nets[i] - nets[i - 1]);
        }
      }
    }
    if (net === null) {
      // Off the chart: marked at its edge, on the side it lies.
      const above = Number.isNaN(at) ? cost > costs.at(-1) : at > nets.at(-1);
      const x = this.x(above ? nets.at(-1) : nets[0]);
      const y = this.y(above ? costs.at(-1) : costs[0]);
      const what =
        explained && !Number.isFinite(at)
          ? `net ${explained.net} is on no chart`
          : `${cost} is ${above ? 'above' : 'below'} the chart`;
      this.marker.append(makeElement('circle', { cx: x, cy: y, r: 5 }));
      this.marker.append(
        makeElement(
          'text',
          {
            class: 'label',
            x: above ? x - 8 : x + 8,
            y: above ? y + 16 : y - 8,
            'text-anchor': above ? 'end' : 'start',
          },
          what,
        ),
      );
      return;
    }
    const x = this.x(net);
    const y = this.y(cost);
    this.marker.append(makeElement('line', { class: 'level', x1: this.left, y1: y, x2: x, y2: y }));
    this.marker.append(makeElement('circle', { cx: x, cy: y, r: 5 }));
  }
}
