/** The page interface the native side injects at document start. */
export interface QuorlaIpc {
  invoke(
    cmd: string,
    args?: Record<string, unknown>,
    options?: Record<string, unknown>,
  ): Promise<unknown>;
  transformCallback(fn: (payload: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  metadata: { currentWindow: { label: string } };
  os: { platform: string };
}

declare global {
  interface Window {
    __QUORLA_IPC__?: QuorlaIpc;
  }
}

export function ipc(): QuorlaIpc | undefined {
  return window.__QUORLA_IPC__;
}
