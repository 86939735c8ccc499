// The quick pane's test page: reports the focus and blur events of its own window.
const ipc = window.__QUORLA_IPC__;
const label = ipc.metadata.currentWindow.label;
const report = (record) => ipc.invoke('report', record);

async function listen(event, kind) {
  await ipc.invoke('plugin:event|listen', {
    event,
    target: { kind: 'Window', label },
    handler: ipc.transformCallback(() => report({ kind, window: label })),
  });
}

Promise.all([listen('quorla://focus', 'focus'), listen('quorla://blur', 'blur')]).then(
  () => report({ kind: 'loaded', window: label }),
  (error) => report({ kind: 'listen-failed', window: label, error: String(error) }),
);
