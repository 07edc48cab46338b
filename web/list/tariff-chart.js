// The tariff as a chart: the cost against the net amount (the crops' total
// less the rain average), its four bands always drawn, with the list's band
// shaded, its cost marked on it and its band named in words beside it,
// which is what a screen reader reads. A net amount far beyond the bands is
// drawn past a break in both axes, on a scale of its own, so the bands stay
// readable beside it. Every cost drawn is the program's own code's at that
// net amount: the worker runs the program there for the bands drawn alone,
// and cost-explained.wasm for a chart that comes with a list's cost. The
// list's net amount and its band's ends are cost-explained.wasm's too; only
// where the chart puts its points is chosen here: at its ends and where the
// four bands meet, as the tariff is a straight line within each band, and,
// past a break, at even steps, where the cost may reach the int32 limits and
// stay there.
import { CHART_NETS } from './chart-nets.js';
import { bandCaption, noBandCaption } from './tariff-bands.js';

const EDGES = CHART_NETS.slice(1, -1);
const SVG = 'http://www.w3.org/2000/svg';
const WIDTH = 320;
const HEIGHT = 210;
const RIGHT = 10;
const TOP = 10;
const BOTTOM = 32;
// Past a break: the room between the two scales, and the share of the
// width and the height of the part beyond it. The bands keep the height
// they have alone, so their cost labels stay apart: the chart grows.
const GAP = 12;
const BEYOND_WIDTH = 0.3;
const BEYOND_HEIGHT = 70;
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

// A straight scale from [d0, d1] onto [r0, r1].
const scale = (d0, d1, r0, r1) => (v) => (d1 === d0 ? (r0 + r1) / 2 : r0 + ((v - d0) / (d1 - d0)) * (r1 - r0));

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
    /** @type {(cost: number, net?: number | null) => number} */
    this.y = (cost) => cost;
    this.band = null;
    this.marker = null;
  }

  // The program's costs at `nets` (CHART_NETS, or chartNets' of a net amount).
  draw(costs, nets = CHART_NETS) {
    this.costs = costs;
    this.nets = nets;
    // The bands' points, and those beyond the break on the side they are.
    const first = nets.indexOf(CHART_NETS[0]);
    const bands = { nets: CHART_NETS, costs: costs.slice(first, first + CHART_NETS.length) };
    const beyondAt = first > 0 ? 0 : first + CHART_NETS.length - 1;
    const beyond =
      nets.length > CHART_NETS.length
        ? {
            above: first === 0,
            nets: first > 0 ? nets.slice(0, first + 1) : nets.slice(beyondAt),
            costs: first > 0 ? costs.slice(0, first + 1) : costs.slice(beyondAt),
          }
        : null;
    this.edgeCosts = EDGES.map((edge) => costs[nets.indexOf(edge)]);
    // The cost labels: where the bands meet, and the far end of the part beyond.
    const farEnd = beyond ? (beyond.above ? beyond.nets.length - 1 : 0) : -1;
    const costLabels = [...this.edgeCosts, ...(beyond ? [beyond.costs[farEnd]] : [])];
    const left = 8 + DIGIT * Math.max(...costLabels.map((cost) => String(cost).length));
    this.left = left;
    const height = HEIGHT + (beyond ? BEYOND_HEIGHT + GAP : 0);
    // The page's style gives the chart this shape (cropcost.css).
    this.svg.setAttribute('viewBox', `0 0 ${WIDTH} ${height}`);
    this.svg.classList.toggle('beyond', beyond !== null);
    const baseline = height - BOTTOM;
    const right = WIDTH - RIGHT;
    // The bands' part of each axis, and the part beyond: right of them and
    // above for a net amount above them, left and below for one below.
    const span = right - left;
    const beyondWidth = beyond ? BEYOND_WIDTH * span : 0;
    const [bandsLeft, bandsRight] =
      beyond?.above === false ? [left + beyondWidth + GAP, right] : [left, right - (beyond ? beyondWidth + GAP : 0)];
    const [bandsTop, bandsBottom] =
      beyond?.above === true
        ? [TOP + BEYOND_HEIGHT + GAP, baseline]
        : [TOP, baseline - (beyond ? BEYOND_HEIGHT + GAP : 0)];
    const bandsLow = Math.min(...bands.costs);
    const bandsHigh = Math.max(...bands.costs);
    const bandsX = scale(CHART_NETS[0], CHART_NETS.at(-1), bandsLeft, bandsRight);
    const bandsY = scale(bandsLow, bandsHigh, bandsBottom, bandsTop);
    let beyondX = bandsX;
    let beyondY = bandsY;
    if (beyond) {
      const [near, far] = beyond.above ? [0, beyond.nets.length - 1] : [beyond.nets.length - 1, 0];
      const [x0, x1] = beyond.above ? [bandsRight + GAP, right] : [bandsLeft - GAP, left];
      beyondX = scale(beyond.nets[near], beyond.nets[far], x0, x1);
      const [y0, y1] = beyond.above ? [bandsTop - GAP, TOP] : [bandsBottom + GAP, baseline];
      const nearCost = beyond.costs[near];
      const farCost = beyond.costs[far];
      beyondY = scale(nearCost, farCost === nearCost ? nearCost + 1 : farCost, y0, y1);
    }
    const inBands = (net) => net >= CHART_NETS[0] && net <= CHART_NETS.at(-1);
    this.x = (net) => (inBands(net) ? bandsX(net) : beyondX(net));
    // A cost on the curve is where its net amount is: the bands' costs on
    // their scale, those beyond on theirs.
    this.y = (cost, net = null) =>
      (net === null ? cost >= bandsLow && cost <= bandsHigh : inBands(net)) ? bandsY(cost) : beyondY(cost);
    const svg = this.svg;
    svg.replaceChildren();
    this.band = makeElement('rect', { class: 'band', x: left, y: TOP, width: 0, height: baseline - TOP });
    svg.append(this.band);
    svg.append(makeElement('line', { class: 'axis', x1: left, y1: baseline, x2: right, y2: baseline }));
    svg.append(makeElement('line', { class: 'axis', x1: left, y1: TOP, x2: left, y2: baseline }));
    if (beyond) {
      // The break: two short strokes across each axis, in the gap.
      const gapX = beyond.above ? bandsRight + GAP / 2 : bandsLeft - GAP / 2;
      const gapY = beyond.above ? bandsTop - GAP / 2 : bandsBottom + GAP / 2;
      const strokes = makeElement('g', { class: 'break' });
      for (const d of [-2.5, 2.5]) {
        strokes.append(makeElement('line', { x1: gapX + d - 3, y1: baseline + 5, x2: gapX + d + 3, y2: baseline - 5 }));
        strokes.append(makeElement('line', { x1: left - 5, y1: gapY + d + 3, x2: left + 5, y2: gapY + d - 3 }));
      }
      svg.append(strokes);
    }
    for (const edge of EDGES) {
      const x = bandsX(edge);
      svg.append(makeElement('line', { class: 'edge', x1: x, y1: TOP, x2: x, y2: baseline }));
    }
    const netLabel = (net, x, anchor = 'middle') =>
      svg.append(makeElement('text', { class: 'label', x, y: height - 6, 'text-anchor': anchor }, net));
    for (const net of CHART_NETS) {
      netLabel(net, bandsX(net));
    }
    if (beyond) {
      // At the chart's end, a long label ends there rather than past it.
      netLabel(beyond.nets[farEnd], beyond.above ? right : left, beyond.above ? 'end' : 'start');
    }
    const costLabel = (cost, y) =>
      svg.append(makeElement('text', { class: 'label', x: left - 4, y: y + 4, 'text-anchor': 'end' }, cost));
    for (const cost of this.edgeCosts) {
      costLabel(cost, bandsY(cost));
    }
    if (beyond) {
      costLabel(beyond.costs[farEnd], beyondY(beyond.costs[farEnd]));
    }
    for (const part of [bands, ...(beyond ? [beyond] : [])]) {
      const y = part === bands ? bandsY : beyondY;
      const x = part === bands ? bandsX : beyondX;
      svg.append(
        makeElement('polyline', {
          class: 'curve',
          points: part.nets.map((net, i) => `${x(net)},${y(part.costs[i])}`).join(' '),
        }),
      );
    }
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
      // The first band's rule starts at 0, but the band has no lower end.
      const from = explained.band === 1 ? -Infinity : Number(explained.from);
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
      const y = this.y(above ? costs.at(-1) : costs[0], above ? nets.at(-1) : nets[0]);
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
    const y = this.y(cost, net);
    this.marker.append(makeElement('line', { class: 'level', x1: this.left, y1: y, x2: x, y2: y }));
    this.marker.append(makeElement('circle', { cx: x, cy: y, r: 5 }));
  }
}
