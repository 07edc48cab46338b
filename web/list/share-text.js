// What a shared list says to the app it is shared to, which may show the
// text and not the file: the list in short with its cost, then its crops a
// line each with their worths, all the program's figures. A long list
// gives its first crops; the file holds them all.
import { kindName, rainText } from '../program/list-input.js';
import { amount, crops } from './list-notice.js';

// Crops named in the text, at most: what a message shows without a scroll
// or two.
export const SHARED_CROPS = 20;

// `list` as the file was made of it (its first SHARED_CROPS crops at least), the cost's
// answer for it, and crop i's worth (a CropWorths's of(list, i)): the text,
// or '' where there is no cost.
export function shareText(list, { cost, explained }, worthOf) {
  if (cost === undefined) {
    return '';
  }
  const { count, pre, prepre } = list;
  const rain = `rain ${rainText(pre)} and ${rainText(prepre)}`;
  const head = explained
    ? `${crops(count)} worth ${explained.plainTotal}, ${rain} (average ${explained.plainAverage}), ` +
      `net ${explained.plainNet}: cost=${cost}`
    : `${crops(count)}, ${rain}: cost=${cost}`;
  const lines = [head];
  for (let i = 0; i < Math.min(count, SHARED_CROPS); ++i) {
    const worth = worthOf(i);
    lines.push(`Crop ${i + 1}: ${list.sizes[i]} ${kindName(list.kinds[i])}${worth ? `, worth ${worth.plain}` : ''}`);
  }
  if (count > SHARED_CROPS) {
    lines.push(`and ${amount(count - SHARED_CROPS)} more in the file.`);
  }
  return lines.join('\n');
}
