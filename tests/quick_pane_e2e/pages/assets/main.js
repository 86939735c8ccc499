// The main window's test page: runs commands on request of the test driver and reports the
// answers, as the preferences dialog would call them.
const ipc = window.__QUORLA_IPC__;
const report = (record) => ipc.invoke('report', record);

window.runCommand = async (tag, cmd, args) => {
  try {
    const value = await ipc.invoke(cmd, args);
    await report({ kind: 'answer', tag, ok: true, value: value ?? null });
  } catch (error) {
    await report({ kind: 'answer', tag, ok: false, error });
  }
};

report({ kind: 'loaded', window: ipc.metadata.currentWindow.label });
