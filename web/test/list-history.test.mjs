// Undo's history without a browser (list/list-history.js on
// list/edited-list.js): on generated lists, every edit a person can make,
// made and then taken back by the edits the list works out for it, leaves
// the list as it was, fields that hold no value and kinds no letter can
// retype included; and a history kept and taken up again (as a reload or
// another tab does) undoes and redoes to the same lists as the one it was
// kept from.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { EditedList } from '../list/edited-list.js';
import { ListHistory, STEPS } from '../list/list-history.js';
import { seeded } from './random.mjs';

// The list as the store keeps it, to compare: its texts and values.
const state = (list) => {
  const kept = list.forStore();
  return { ...kept, sizes: [...kept.sizes], kinds: [...kept.kinds], drafts: [...kept.drafts].sort() };
};

// A list of `count` crops, some fields holding no value, some kinds bytes a
// file may hold but no letter typed makes (0xe9, a space).
function generatedList(random, count) {
  const list = new EditedList({
    pre: '7.5',
    prepre: '1,5',
    count,
    sizes: Int32Array.from({ length: count }, () => Math.floor(random() * 2000) - 1000),
    kinds: Uint8Array.from({ length: count }, () => [0x61, 0x62, 0x63, 0xe9, 0x20][Math.floor(random() * 5)]),
  });
  for (let i = 0; i < count; ++i) {
    if (random() < 0.2) {
      list.apply([random() < 0.5 ? 'size' : 'kind', i, ['5.5', '', 'ab', '12x'][Math.floor(random() * 4)]]);
    }
  }
  return list;
}

// An edit a person can make to `list`: a field's text, or a row button's.
function anEdit(random, list) {
  const at = Math.floor(random() * list.count);
  const text = () => ['7', '', '5.5', '-3', 'a', 'b', 'Z', 'ab', '2147483648'][Math.floor(random() * 9)];
  const edits = [
    () => ['pre', text()],
    () => ['prepre', text()],
    () => ['size', at, text()],
    () => ['kind', at, text()],
    () => ['add', Math.floor(random() * (list.count + 1))],
    () => ['duplicate', at],
    () => ['remove', at],
    () => ['swap', at, Math.min(at + 1, list.count - 1)],
  ];
  return list.count === 0 ? edits[Math.floor(random() * 2)]() : edits[Math.floor(random() * edits.length)]();
}

// A history over `list`, kept where `kept` says (a stand-in for the store).
function historyOf(holder, kept = { data: null }) {
  return new ListHistory({
    edit: (edit) => holder.list.apply(edit),
    list: () => holder.list,
    swap: (list) => {
      const other = holder.list;
      holder.list = list;
      return { list: other, kept: Promise.resolve() };
    },
    keep: (data) => {
      kept.data = JSON.parse(JSON.stringify(data));
    },
  });
}

test('every edit, then the edits that take it back, leaves the list as it was', () => {
  const random = seeded(4242);
  for (let n = 0; n < 3000; ++n) {
    const list = generatedList(random, Math.floor(random() * 6));
    const before = state(list);
    const edit = anEdit(random, list);
    const undo = list.inverseOf(edit);
    assert.ok(list.apply(edit), `list ${n}: ${JSON.stringify(edit)} applies`);
    for (const each of undo) {
      assert.ok(list.apply(each), `list ${n}: ${JSON.stringify(each)}, taking back ${JSON.stringify(edit)}, applies`);
    }
    assert.deepEqual(state(list), before, `list ${n}: ${JSON.stringify(edit)} taken back by ${JSON.stringify(undo)}`);
  }
});

test('a history undoes its changes in turn, the last first, and redoes them, kept and taken up again too', async () => {
  const random = seeded(77);
  const holder = { list: generatedList(random, 4) };
  const kept = { data: null };
  const history = historyOf(holder, kept);
  const states = [state(holder.list)];
  for (let n = 0; n < 30; ++n) {
    history.make([anEdit(random, holder.list)], { said: `change ${n}`, before: -1, after: -1 });
    states.push(state(holder.list));
  }
  // Taken up by another history over the same list, as a reload does.
  const again = historyOf(holder);
  assert.ok(again.adopt(kept.data), 'the history kept is taken up');
  for (let n = 29; n >= 0; --n) {
    const step = await again.travel(true, null);
    assert.equal(step.said, `change ${n}`);
    assert.deepEqual(state(holder.list), states[n], `after Undo of change ${n}`);
  }
  assert.equal(again.canUndo, false, 'nothing more to undo');
  for (let n = 0; n < 30; ++n) {
    await again.travel(false, null);
    assert.deepEqual(state(holder.list), states[n + 1], `after Redo of change ${n}`);
  }
});

test(`a history holds the last ${STEPS} changes, and keys in one field are one`, async () => {
  const holder = {
    list: new EditedList({ pre: '1', prepre: '2', count: 1, sizes: Int32Array.of(5), kinds: Uint8Array.of(0x61) }),
  };
  const history = historyOf(holder);
  // Keys typed in crop 1's size: one change, until sealed.
  history.typed([['size', 0, '6']], 0, 0);
  history.typed([['size', 0, '61']], 0, 0);
  history.seal();
  history.typed([['size', 0, '62']], 0, 0);
  await history.travel(true, null);
  assert.equal(holder.list.sizes[0], 61, 'the keys after the seal are a change of their own');
  await history.travel(true, null);
  assert.equal(holder.list.sizes[0], 5, 'the keys before it are one change');
  history.forget();
  for (let n = 0; n < STEPS + 5; ++n) {
    history.make([['pre', String(n)]], { said: `change ${n}`, before: -1, after: -1 });
  }
  let undone = 0;
  while (history.canUndo) {
    await history.travel(true, null);
    undone += 1;
  }
  assert.equal(undone, STEPS, 'the changes Undo goes through');
  assert.equal(holder.list.pre, '4', 'the oldest five gave way');
});
