// The messages between the page and the program's worker
// (program-worker.js), by type. Both sides name a type by these constants,
// so that a type mistyped is an undefined name, which the type check finds,
// not a message ignored.
//
// From the page:
// - {type: MODULE, module, explainer}: the program, and the explanation
//   module if it is in; EXPLAINER, {explainer}, where it comes later;
// - for the console, {type: DIALOGUE, dialogue, file?}, then {type: RUN,
//   dialogue, input?, ended} and {type: SAVE, dialogue};
// - for the list, each numbered by its request: {type: COST, request,
//   list, drawn} (drawn: the chart's net amounts), {type: INPUT, request, list}, {type: READ, request, file},
//   {type: TARIFF, request, nets}.
//
// To the page:
// - {type: LOADED} once its modules are in, {type: READY, storage, reason?,
//   limit} once started, {type: FAILED, message} where it failed;
// - for the console, each tagged with its dialogue: {type: SCREEN, head?,
//   tail?, reset, elided}, {type: DONE, status, failed?}, and {type: SAVED,
//   data, size, kept, lost} or {type: SAVED, failed};
// - for the list, each tagged with its request and of its request's type:
//   COST {cost, failed?, explained?, unexplained?, chart?: {nets, costs}}, INPUT {data}, READ
//   {list} or READ {problem, limit}, TARIFF {costs}.
// Every answer to a piece of work is marked `answered`: DONE, SAVED and the
// list's.
export const MESSAGE = Object.freeze({
  MODULE: 'module',
  EXPLAINER: 'explainer',
  DIALOGUE: 'dialogue',
  RUN: 'run',
  SAVE: 'save',
  COST: 'cost',
  INPUT: 'input',
  READ: 'read',
  TARIFF: 'tariff',
  LOADED: 'loaded',
  READY: 'ready',
  FAILED: 'failed',
  SCREEN: 'screen',
  DONE: 'done',
  SAVED: 'saved',
});
