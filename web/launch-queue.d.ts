// The window's launchQueue, through which the installed app is handed the
// files it was opened with (the manifest's file_handlers; start.js takes
// them). TypeScript's DOM types do not have it yet.
interface LaunchParams {
  // The manifest's handlers take files, never folders.
  readonly files: readonly FileSystemFileHandle[];
}

interface LaunchQueue {
  setConsumer(consumer: (params: LaunchParams) => unknown): void;
}

interface Window {
  // Only some browsers have it.
  readonly launchQueue?: LaunchQueue;
}
