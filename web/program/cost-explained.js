// Why a crop list costs what it does, from cost-explained.wasm (built from
// web/program/cost_explained.cpp): the program's own numeral reader and
// cost formulas, on the list as the worker holds it. Here only the list is
// put in the module's memory and its answer taken apart: every figure is
// the module's, as text.
import { rainText } from './list-input.js';

// The fields of the module's answer, a line each, in its order: the crops'
// total, the rain average, the net amount and the double the tariff takes
// it as, the band (1 to 4) and where it starts and ends (empty where it
// does not), its rule with the net amount put in, the value that gives
// before truncation, the cost, and how the cost comes of that value
// ("whole", "above", "below" or "nan"); then the total, the average, the net
// amount, the rule and the value as a person reads them (rounded to two
// decimals where that says the same of them).
const FIELDS = [
  'total',
  'average',
  'net',
  'netHeld',
  'band',
  'from',
  'to',
  'rule',
  'value',
  'cost',
  'whole',
  'plainTotal',
  'plainAverage',
  'plainNet',
  'plainRule',
  'plainValue',
];
const PAGE = 65536;

/**
 * What cost-explained.wasm exports (program/cost_explained.cpp): explain()
 * gives where in memory its answer starts.
 * @typedef {object} ExplainerExports
 * @property {WebAssembly.Memory} memory
 * @property {() => void} [_initialize]
 * @property {(
 *   preAt: number, preLength: number, prepreAt: number, prepreLength: number,
 *   sizesAt: number, kindsAt: number, count: number,
 * ) => number} explain
 * @property {(size: number, kind: number) => number} crop_worth
 */

/**
 * The module's answer: each of FIELDS as its text, the band and the cost as
 * numbers.
 * @typedef {object} Explained
 * @property {string} total
 * @property {string} average
 * @property {string} net
 * @property {string} netHeld
 * @property {number} band
 * @property {string} from
 * @property {string} to
 * @property {string} rule
 * @property {string} value
 * @property {number} cost
 * @property {string} whole
 * @property {string} plainTotal
 * @property {string} plainAverage
 * @property {string} plainNet
 * @property {string} plainRule
 * @property {string} plainValue
 */

// The module reads from memory alone: the WASI functions its reader could
// call are never reached, and would say so.
function unreachedImports(module) {
  /** @type {WebAssembly.Imports} */
  const imports = {};
  for (const { module: from, name } of WebAssembly.Module.imports(module)) {
    imports[from] ??= {};
    imports[from][name] = () => {
      throw new Error(`cost-explained.wasm called ${name}`);
    };
  }
  return imports;
}

function started(instance) {
  const { exports } = /** @type {{ exports: ExplainerExports }} */ (instance);
  exports._initialize?.();
  return exports;
}

// explain(list) for the compiled module, instantiated once: its memory above
// what it starts with is free, and grown to hold the list, 5 bytes a crop.
export function costExplainer(module) {
  const exports = started(new WebAssembly.Instance(module, unreachedImports(module)));
  const { memory } = exports;
  const base = memory.buffer.byteLength;
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  return (list) => {
    // The rain values as the program is given them (a decimal comma a point).
    const pre = encoder.encode(rainText(list.pre));
    const prepre = encoder.encode(rainText(list.prepre));
    // The sizes first, where they are aligned, then the kinds and the rain values.
    const kindsAt = base + 4 * list.count;
    const preAt = kindsAt + list.count;
    const prepreAt = preAt + pre.length;
    const end = prepreAt + prepre.length;
    if (end > memory.buffer.byteLength) {
      memory.grow(Math.ceil((end - memory.buffer.byteLength) / PAGE));
    }
    const bytes = new Uint8Array(memory.buffer);
    new Int32Array(memory.buffer, base, list.count).set(list.sizes.subarray(0, list.count));
    bytes.set(list.kinds.subarray(0, list.count), kindsAt);
    bytes.set(pre, preAt);
    bytes.set(prepre, prepreAt);
    const at = exports.explain(preAt, pre.length, prepreAt, prepre.length, base, kindsAt, list.count);
    const lines = decoder.decode(bytes.subarray(at, bytes.indexOf(0, at))).split('\n');
    const explained = Object.fromEntries(FIELDS.map((field, i) => [field, lines[i]]));
    return /** @type {Explained} */ ({ ...explained, band: Number(explained.band), cost: Number(explained.cost) });
  };
}

/**
 * A crop's worth as its row shows it: as a person reads it, and in full.
 * @typedef {{ plain: string, exact: string }} Worth
 */

// worth(size, kind) for the compiled module, on an instance of its own:
// instantiated without holding up the page that asks (a browser may refuse
// to instantiate a module of this size at once on the page's own thread).
export async function cropWorther(module) {
  const exports = started(await WebAssembly.instantiate(module, unreachedImports(module)));
  const decoder = new TextDecoder();
  /** @type {(size: number, kind: number) => Worth} */
  return (size, kind) => {
    const bytes = new Uint8Array(exports.memory.buffer);
    const at = exports.crop_worth(size, kind);
    const [plain, exact] = decoder.decode(bytes.subarray(at, bytes.indexOf(0, at))).split('\n');
    return { plain, exact };
  };
}
