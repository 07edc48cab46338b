// The net amounts the tariff's chart is drawn at: its four bands, and
// beyond them the steps out to a list's net amount. The page draws the
// chart (tariff-chart.js) and the program's worker works out the costs
// there with a list's cost, so the two are shown together.
export const CHART_NETS = Object.freeze([-5, 5, 15, 20, 30]);
const STEPS = 8;

// A round number at least as far from 0 as `value`, of the same sign: 1,
// 2, 2.5 or 5 times a power of ten.
function roundAway(value) {
  const size = Math.abs(value);
  const power = 10 ** Math.floor(Math.log10(size));
  const step = [1, 2, 2.5, 5, 10].find((m) => m * power >= size) * power;
  return Math.sign(value) * step;
}

// The net amounts a chart around `net` is drawn at: the four bands from -5
// to 30, and, for a net amount beyond them, even steps from their end on
// that side to a round number at least a quarter again as far out. A net
// amount that is no number, or infinite, is on no chart: the bands are
// drawn alone.
export function chartNets(net) {
  if (!Number.isFinite(net) || (net >= CHART_NETS[0] && net <= CHART_NETS.at(-1))) {
    return CHART_NETS;
  }
  const [from, to] = net > 0 ? [CHART_NETS.at(-1), roundAway(net * 1.25)] : [CHART_NETS[0], roundAway(net * 1.25)];
  const steps = Array.from({ length: STEPS }, (_, i) => from + ((to - from) * (i + 1)) / STEPS);
  return net > 0 ? [...CHART_NETS, ...steps] : [...steps.reverse(), ...CHART_NETS];
}

// Whether two charts are drawn at the same net amounts.
export const sameNets = (a, b) => a.length === b.length && a.every((net, i) => net === b[i]);
