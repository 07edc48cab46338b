// The tariff's four bands in words, as the cost line and the chart name
// them: one place, so that the two never name a band apart. A band is
// counted from 1, as cost-explained.wasm counts it.
const ORDINALS = ['first', 'second', 'third', 'fourth'];

// "second", of band 2.
export const bandOrdinal = (band) => ORDINALS[band - 1];

// The net amounts of a list's band, from its explanation's ends.
export function netRange({ band, from, to }) {
  return [`below ${to}`, `from ${from} to ${to}`, `above ${from}, up to ${to}`, `above ${from}`][band - 1];
}

// The band beside the cost line. NaN is in the last band's formula, where it
// stays NaN, not above 20: it is in none.
export function bandBeside(explained) {
  return explained.net === 'nan'
    ? 'no band: the net amount is not a number'
    : `band ${explained.band} of 4: net ${netRange(explained)}`;
}

// The chart's caption of a cost in `band`, whose costs run between the
// program's costs where the bands meet (`edges`).
export function bandCaption(cost, band, edges) {
  const range =
    band === 1
      ? `below ${edges[0]}`
      : band === edges.length + 1
        ? `${edges.at(-1)} and above`
        : `from ${edges[band - 2]} to ${edges[band - 1]}`;
  return `cost=${cost} is in the ${bandOrdinal(band)} of the tariff's four bands, ` + `which gives costs ${range}.`;
}

// The chart's caption of a cost whose net amount is not a number.
export const noBandCaption = (cost) => `cost=${cost}: the net amount is not a number, in none of the tariff's bands.`;
