// What the tests put on the page's window (through b.evaluate and the
// scripts they run first) to watch it, each read by the test that set it.
interface Window {
  // Blobs the list's Download and Share made (catchDownloads).
  downloads: Blob[];
  // Whether the list's downloads are caught, not saved (catchDownloads).
  downloadsCaught: boolean;
  // What a stand-in Web Share was asked to share.
  shares: object[];
  // The cost's spoken words as they changed, with what the bar showed.
  said: { text: string; shown: string; stood: number; busy: boolean }[];
  // Every text the cost line took, in order.
  lines: string[];
  // The cost shown at each change, with the field typed in.
  costStates: { text: string; pre?: string; size?: string }[];
  stopWatching: () => void;
  // How many cost questions a worker had unanswered, now and at most.
  inFlight: { now: number; most: number };
  // An explanation or band shown beside a cost not its own.
  explainedFaults: string[];
  // The workers made, less those ended.
  madeWorkers: Set<Worker>;
  // The security policy's violations.
  violations: string[];
  listStatuses: string[];
  // A page kept in the back-forward cache still has it.
  leftOnce: boolean;
  // Whether the screen showed only the live end of its tail, and what watches it.
  liveTailSeen: boolean;
  liveTailWatch: MutationObserver;
  leftHere: boolean;
  // The storage's writes from a moment on, each done or not.
  writes: { done: boolean }[];
  // Other tabs' changes kept from the page (missOtherTabs), and the
  // storage's lock held until letWrite().
  missingOtherTabs: boolean;
  letWrite: (value?: unknown) => void;
  // Where the press of the WebKit driver's click went down and was let
  // go (the element's top then), whether it clicked, and its watcher.
  cropcostPress: {
    on: boolean;
    target: string;
    top: number;
    clicked: boolean;
    released?: string;
    topReleased?: number;
  } | null;
  cropcostWatch: (event: Event) => void;
  // Where stillWithBox last saw the element it waits on.
  cropcostPlace: string | null;
  // Set by an inline script, which the security policy must not run.
  inlineRan: boolean;
  // A stand-in launchQueue's consumer, and the files it is handed.
  launchConsumer: (params: { files: unknown[] }) => unknown;
  launched: (files: [string, string][]) => unknown;
  // The transcript's Blob and file name, as Save handed them over.
  savedBlob: Blob | null;
  savedName: string | undefined;
  axe: typeof import('axe-core');
  // measure.mjs: timers' lateness and Chromium's long tasks; when a key
  // went down and when its answer came or was kept.
  lag: { longest: number; over: number; stop: boolean; longtask: number | null; longtasks: number };
  keyed: number | null;
  answered: number | null;
  kept: { keyed: number | null; journaled: number | null; written: number | null };
}

interface Worker {
  // Marked once its answers are counted (inFlight).
  counted?: boolean;
}
