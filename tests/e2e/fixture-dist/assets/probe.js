// What the page interface looks like to a page module when it first runs.
const ipc = window.__QUORLA_IPC__;
const probe = {
  ipcAtModuleStart: typeof ipc,
  frozen: ipc !== undefined && Object.isFrozen(ipc) && Object.isFrozen(ipc.metadata),
  label: ipc?.metadata?.currentWindow?.label ?? null,
  platform: ipc?.os?.platform ?? null,
};
try {
  eval('1');
  probe.eval = 'ran';
} catch (error) {
  probe.eval = error.name;
}
window.__probe = probe;
