// Each crop's worth on its row, from cost-explained.wasm's crop_worth(): the
// program's own crop_value(), never worked out again here. Only the rows in
// view ask, so a million crops cost what a screenful does; a worth once
// given is kept for the next row of that size and kind.
import { cropWorther } from '../program/cost-explained.js';

// Worths kept before the store starts again: a few screens of distinct crops.
const KEPT = 4096;

export class CropWorths {
  // worth(size, kind) once the module is instantiated, else null.
  /** @type {((size: number, kind: number) => import('../program/cost-explained.js').Worth) | null} */
  #worth = null;
  // size * 256 + kind to its worth.
  #kept = new Map();

  // Whether rows can show their worth: the module (or why it is not in, as
  // start.js gives it) instantiated. A module that fails leaves them
  // without, as they were.
  async load(module) {
    if (!(module instanceof WebAssembly.Module)) {
      return false;
    }
    try {
      this.#worth = await cropWorther(module);
      return true;
    } catch {
      return false;
    }
  }

  // Crop i's worth in `list` (an EditedList, or its values()), or null where it has none yet:
  // a field of it holds no value, or the module is not in.
  of(list, i) {
    if (!this.#worth || i >= list.count || list.drafts?.has(`size ${i}`) || list.drafts?.has(`kind ${i}`)) {
      return null;
    }
    const size = list.sizes[i];
    const kind = list.kinds[i];
    const key = size * 256 + kind;
    let worth = this.#kept.get(key);
    if (!worth) {
      if (this.#kept.size >= KEPT) {
        this.#kept.clear();
      }
      worth = this.#worth(size, kind);
      this.#kept.set(key, worth);
    }
    return worth;
  }
}
