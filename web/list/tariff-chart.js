// The tariff as a chart: the cost against the net amount (the crops' total
// less the rain average), with a list's cost marked on it and its band named
// in words beside it, which is what a screen reader reads. Every cost drawn
// is the program's own at that net amount (the worker runs it there); only
// where the chart puts its points is chosen here: at its ends and where the
// four bands meet, as the tariff is a straight line within each band.
export const CHART_NETS = [-5, 5, 15, 20, 30];
const SVG = 'http://www.w3.org/2000/svg';
const WIDTH = 320;
const HEIGHT = 170;
const LEFT = 34;
const RIGHT = 8;
const TOP = 8;
const BOTTOM = 24;
const ORDINALS = ['first', 'second', 'third', 'fourth'];
const ABOUT = 'The tariff: the cost against the net amount (the crops\' total less the rain average).';

const element = (name, attributes, text) => {
  const made = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) {
    made.setAttribute(key, value);
  }
  if (text !== undefined) {
    made.textContent = text;
  }
  return made;
};

export class TariffChart {
  constructor(svg, caption) {
    this.svg = svg;
    this.caption = caption;
    this.costs = null;
  }

  // The program's costs at CHART_NETS.
  drawn(costs) {
    this.costs = costs;
    const low = Math.min(...costs);
    const high = Math.max(...costs);
    this.x = (net) => LEFT + (net - CHART_NETS[0]) / (CHART_NETS.at(-1) - CHART_NETS[0]) * (WIDTH - LEFT - RIGHT);
    this.y = (cost) => TOP + (high - cost) / (high - low) * (HEIGHT - TOP - BOTTOM);
    const svg = this.svg;
    svg.replaceChildren();
    const baseline = HEIGHT - BOTTOM;
    svg.append(element('line', { class: 'axis', x1: LEFT, y1: baseline, x2: WIDTH - RIGHT, y2: baseline }));
    svg.append(element('line', { class: 'axis', x1: LEFT, y1: TOP, x2: LEFT, y2: baseline }));
    for (let band = 1; band < CHART_NETS.length - 1; ++band) {
      const x = this.x(CHART_NETS[band]);
      svg.append(element('line', { class: 'edge', x1: x, y1: TOP, x2: x, y2: baseline }));
    }
    CHART_NETS.forEach((net, i) => {
      svg.append(element('text', { class: 'label', x: this.x(net), y: HEIGHT - 8, 'text-anchor': 'middle' }, net));
      if (i > 0 && i < CHART_NETS.length - 1) {
        svg.append(element('text', { class: 'label', x: LEFT - 4, y: this.y(costs[i]) + 4, 'text-anchor': 'end' }, costs[i]));
      }
    });
    svg.append(element('polyline', {
      class: 'curve',
      points: CHART_NETS.map((net, i) => `${this.x(net)},${this.y(costs[i])}`).join(' '),
    }));
    this.marker = element('g', { class: 'marker' });
    svg.append(this.marker);
    this.mark(this.cost);
  }

  // Marks a cost (or none, where the list has none yet) where the drawn
  // tariff reaches it, and names its band.
  mark(cost) {
    this.cost = cost;
    this.marker?.replaceChildren();
    if (cost === null || cost === undefined || !this.costs) {
      this.caption.textContent = ABOUT;
      return;
    }
    const costs = this.costs;
    const edges = costs.slice(1, -1);
    const band = edges.filter((edge) => cost >= edge).length;
    const range = band === 0 ? `below ${edges[0]}` : band === edges.length ? `${edges.at(-1)} and above` :
      `from ${edges[band - 1]} to ${edges[band]}`;
    this.caption.textContent = `cost=${cost} is in the ${ORDINALS[band]} of the tariff's four bands, ` +
      `which gives costs ${range}.`;
    // Where the line reaches the cost, between the two points about it.
    let net = null;
    for (let i = 1; i < costs.length && net === null; ++i) {
      if (cost >= costs[i - 1] && cost <= costs[i]) {
        const part = costs[i] === costs[i - 1] ? 0 : (cost - costs[i - 1]) / (costs[i] - costs[i - 1]);
        net = CHART_NETS[i - 1] + part * (CHART_NETS[i] - CHART_NETS[i - 1]);
      }
    }
    if (net === null) {
      // Off the chart: marked at its edge, on the side it lies.
      const above = cost > costs.at(-1);
      const x = this.x(above ? CHART_NETS.at(-1) : CHART_NETS[0]);
      const y = this.y(above ? costs.at(-1) : costs[0]);
      this.marker.append(element('circle', { cx: x, cy: y, r: 5 }));
      this.marker.append(element('text', { class: 'label', x: above ? x - 8 : x + 8, y: above ? y + 16 : y - 8,
        'text-anchor': above ? 'end' : 'start' }, `${cost} is ${above ? 'above' : 'below'} the chart`));
      return;
    }
    const x = this.x(net);
    const y = this.y(cost);
    this.marker.append(element('line', { class: 'level', x1: LEFT, y1: y, x2: x, y2: y }));
    this.marker.append(element('circle', { cx: x, cy: y, r: 5 }));
  }
}
