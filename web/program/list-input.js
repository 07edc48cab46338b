// The crop list as the program's input, both ways: the text a list stands
// for (its crop count and rain values on the first line, then a crop a
// line, "size kind"), and the reading of such a text back into a list.
//
// A list is { pre, prepre, count, sizes, kinds }: the rain values as typed
// (the program reads them, and rounds them as it reads), and the first
// `count` of `sizes` (an Int32Array) and `kinds` (a Uint8Array of letters).
// Its text is what the program reads as the list means it, so that the
// cost of the list is the program's cost on that text.

// The rain values the list takes: a decimal number, with a point or an
// exponent or neither, read by the program as a whole.
const RAIN = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;
// A size the program reads as written: a whole number of 32 bits.
const SIZE = /^[+-]?\d+$/;
export const SIZE_MIN = -(2 ** 31);
export const SIZE_MAX = 2 ** 31 - 1;
// The longest list a file may fill (the list holds 5 bytes a crop), and the
// longest line of such a file.
export const LIST_LIMIT = 10_000_000;
const LINE_LIMIT = 4096;

// The white space the program skips, as C's isspace has it, and no other:
// String.trim() would also take U+00A0 and the like, where the program
// stops reading.
const EDGE_BLANKS = /^[ \t\n\v\f\r]+|[ \t\n\v\f\r]+$/g;
export const trimBlanks = (text) => text.replace(EDGE_BLANKS, '');

// A rain value typed into the list as the program is given it: its blanks
// taken off, and a comma made a point where it can only be a decimal comma
// (one comma, no point: "2,5" is 2.5). Any other text is left as it is, for
// rainProblem to say why. A file's rain values are read as the program
// reads them, commas and all (readList).
export function rainText(text) {
  const trimmed = trimBlanks(text);
  return /^[^,.]*,[^,.]*$/.test(trimmed) ? trimmed.replace(',', '.') : trimmed;
}

// How a rain value whose comma may be a thousands separator ("1,000",
// "12,500") is read, where the list takes the comma for a decimal point:
// said beside the field before the person relies on it. Else null.
export function rainHint(text) {
  const trimmed = trimBlanks(text);
  return /^[+-]?\d{1,3},\d{3}$/.test(trimmed)
    ? `Read as ${rainText(trimmed)}. Or type ${trimmed.replace(',', '')}.`
    : null;
}

// What a rain field says under it, in two short lines at most under a
// half-width field on a phone: what to type where its text is no value,
// how a comma that may part thousands is read (rainHint), or null.
export function rainAdvice(text) {
  if (rainProblem(text) === null) {
    return rainHint(text);
  }
  return rainText(text) === '' ? 'Type a value, such as 10.' : 'Type a number, such as 12 or 0.5.';
}

// Why a rain value typed into the list is not one the program reads as the
// number it shows, or null.
export function rainProblem(text) {
  const read = rainText(text);
  if (read === '') {
    return 'it is empty';
  }
  return RAIN.test(read) ? null : 'it is not a decimal number (such as 12, 0.5 or 2e3)';
}

// The size a text stands for, or why it stands for none.
export function readSize(text) {
  const trimmed = trimBlanks(text);
  if (trimmed === '') {
    return { why: 'it is empty' };
  }
  if (!SIZE.test(trimmed)) {
    return { why: 'it is not a whole number' };
  }
  const size = Number(trimmed);
  // Said short, to fit the line under a crop on a phone.
  if (size > SIZE_MAX) {
    return { why: 'it is over 2,147,483,647' };
  }
  if (size < SIZE_MIN) {
    return { why: 'it is under -2,147,483,648' };
  }
  return { size };
}

// Why a kind is not one byte the program takes as the kind as typed (a
// printable character other than a space), or null.
export function kindProblem(text) {
  if (text.length !== 1) {
    return text.length === 0 ? 'it is empty' : 'it is more than one letter';
  }
  const code = text.charCodeAt(0);
  return code > 0x20 && code < 0x7f ? null : 'it is not a letter, digit or sign of plain ASCII';
}

export const kindName = (code) =>
  code === 0x61 ? 'apple' : code === 0x62 ? 'banana' : `other (${String.fromCharCode(code)})`;

// The list's text, in chunks of about `chunkSize` bytes, made as they are
// asked for: a million crops are never one string.
export function* inputChunks(list, chunkSize = 1 << 16) {
  const encoder = new TextEncoder();
  yield encoder.encode(`${list.count} ${rainText(list.pre)} ${rainText(list.prepre)}\n`);
  // A crop's line is at most 11 digits and sign, a space, its kind and
  // the line's end.
  const chunk = new Uint8Array(chunkSize + 16);
  const digits = new Uint8Array(12);
  let at = 0;
  for (let i = 0; i < list.count; ++i) {
    let size = list.sizes[i];
    if (size < 0) {
      chunk[at++] = 0x2d;
      size = -size;
    }
    let n = 0;
    do {
      digits[n++] = 0x30 + (size % 10);
      size = Math.floor(size / 10);
    } while (size > 0);
    while (n > 0) {
      chunk[at++] = digits[--n];
    }
    chunk[at++] = 0x20;
    chunk[at++] = list.kinds[i];
    chunk[at++] = 0x0a;
    if (at >= chunkSize) {
      yield chunk.slice(0, at);
      at = 0;
    }
  }
  if (at > 0) {
    yield chunk.slice(0, at);
  }
}

// Standard input for the program from a list: read(target) as wasi.js takes it.
export function listReader(list) {
  const chunks = inputChunks(list);
  let chunk = new Uint8Array(0);
  let at = 0;
  return (target) => {
    while (at === chunk.length) {
      const next = chunks.next();
      if (next.done) {
        return 0;
      }
      chunk = /** @type {Uint8Array<ArrayBuffer>} */ (next.value);
      at = 0;
    }
    const take = Math.min(target.length, chunk.length - at);
    target.set(chunk.subarray(at, at + take));
    at += take;
    return take;
  };
}

// Reads a text as a list, a piece of bytes at a time (`pieces` yields
// Uint8Arrays): the list, or the line where the text is not a plain list
// and why. A plain list is the text the list writes, give or take blanks,
// blank lines, leading zeros and carriage returns: every crop line is a
// whole number and one letter, and there are exactly as many as its count.
// Any other text may run, but the program reads it otherwise than a list
// says (a size of 5.5 is 5, and the point its kind), so it goes to the
// console, which runs it as it is.
export function readList(pieces) {
  const decoder = new TextDecoder('latin1');
  let lineNumber = 0;
  /** @type {{ count: number, pre: string, prepre: string } | null} */
  let header = null;
  let sizes = new Int32Array(1024);
  let kinds = new Uint8Array(1024);
  let count = 0;
  const problem = (why, text) => ({ problem: { line: lineNumber, why, text } });

  // One line, without its end; a problem, or null.
  const take = (bytes) => {
    lineNumber += 1;
    if (bytes.length > LINE_LIMIT) {
      return problem(`the line is longer than ${LINE_LIMIT} bytes`, decoder.decode(bytes.subarray(0, 40)));
    }
    let end = bytes.length;
    if (end > 0 && bytes[end - 1] === 0x0d) {
      end -= 1;
    }
    const text = decoder.decode(bytes.subarray(0, end));
    // The blanks the program skips, and no other character.
    const line = trimBlanks(text);
    if (line === '') {
      return null;
    }
    if (header === null) {
      const items = line.split(/[ \t\v\f]+/);
      if (items.length !== 3 || !SIZE.test(items[0])) {
        return problem('the first line is not a crop count and two rain values', text);
      }
      const crops = Number(items[0]);
      if (crops < 0 || crops > LIST_LIMIT) {
        return problem(
          crops < 0 ? 'the crop count is below zero' : `the crop count is more than the list holds (${LIST_LIMIT})`,
          text,
        );
      }
      for (const rain of items.slice(1)) {
        if (!RAIN.test(trimBlanks(rain))) {
          return problem(`the rain value ${rain} is not a decimal number`, text);
        }
      }
      header = { count: crops, pre: items[1], prepre: items[2] };
      return null;
    }
    if (count === header.count) {
      return problem(`the text goes on after the last of its ${header.count} crops`, text);
    }
    // The program reads a size's digits as far as they go: a digit right
    // after them is part of the size, not the kind.
    const crop = /^([+-]?\d+)(?!\d)[ \t\v\f]*([!-~])$/.exec(line);
    const size = crop ? readSize(crop[1]) : null;
    if (!crop || size.why || kindProblem(crop[2])) {
      return problem(`crop ${count + 1} is not a whole number and one letter`, text);
    }
    if (count === sizes.length) {
      const grow = Math.min(sizes.length * 2, header.count);
      sizes = copyInto(new Int32Array(grow), sizes);
      kinds = copyInto(new Uint8Array(grow), kinds);
    }
    sizes[count] = size.size;
    kinds[count] = crop[2].charCodeAt(0);
    count += 1;
    return null;
  };

  let carry = new Uint8Array(0);
  for (const piece of pieces) {
    let from = 0;
    for (let end = piece.indexOf(0x0a); end >= 0; end = piece.indexOf(0x0a, from)) {
      const part = piece.subarray(from, end);
      const found = take(carry.length > 0 ? joined(carry, part) : part);
      carry = new Uint8Array(0);
      if (found) {
        return found;
      }
      from = end + 1;
    }
    carry = joined(carry, piece.subarray(from));
    if (carry.length > LINE_LIMIT) {
      lineNumber += 1;
      return problem(`the line is longer than ${LINE_LIMIT} bytes`, decoder.decode(carry.subarray(0, 40)));
    }
  }
  if (carry.length > 0) {
    const found = take(carry);
    if (found) {
      return found;
    }
  }
  if (header === null) {
    return { problem: { line: lineNumber, why: 'there is no crop count and rain values', text: '' } };
  }
  if (count < header.count) {
    return {
      problem: { line: lineNumber, why: `the text ends after ${count} of its ${header.count} crops`, text: '' },
    };
  }
  return { list: { pre: header.pre, prepre: header.prepre, count, sizes, kinds } };
}

function copyInto(target, source) {
  target.set(source);
  return target;
}

function joined(a, b) {
  const both = new Uint8Array(a.length + b.length);
  both.set(a);
  both.set(b, a.length);
  return both;
}
