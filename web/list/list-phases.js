// The crop list's life cycle, as two small state tables: each phase's next
// on each step.
//
// The kept list: until it is read ('reading', and 'rereading' when another
// tab replaced it), the view takes no edit and writes nothing: an edit then
// would be to an empty list, and its save would write over the kept one.
// Once first read, Undo of a replacement made before a reload is restored
// ('settling'), and a file handed to the app waits for it; a reread may
// begin meanwhile, and outlast it.
export const LIST_PHASES = {
  // A read begins.
  read: { reading: 'reading', settling: 'reading', settled: 'rereading', rereading: 'rereading' },
  // A read ends.
  readDone: { reading: 'settling', settling: 'settling', settled: 'settled', rereading: 'settled' },
  // Undo from before the reload is restored, or not.
  settle: { reading: 'rereading', settling: 'settled', settled: 'settled', rereading: 'rereading' },
};

// The program's start: it needs its module and the view shown once (a
// page that only uses the console starts no list worker), in either order.
export const PROGRAM_PHASES = {
  loaded: { waiting: 'loaded', shown: 'started', loaded: 'loaded', started: 'started' },
  shown: { waiting: 'shown', shown: 'shown', loaded: 'started', started: 'started' },
};
