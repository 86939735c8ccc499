export type LogLevel = "trace" | "debug" | "info" | "warn" | "error";

export interface LogRecord {
  level: LogLevel;
  message: string;
  timestamp: Date;
  context?: unknown;
}

const consoleMethod: Record<LogLevel, "debug" | "info" | "warn" | "error"> = {
  trace: "debug",
  debug: "debug",
  info: "info",
  warn: "warn",
  error: "error",
};

export function logToConsole(record: LogRecord): void {
  const prefix = `[${record.timestamp.toISOString()}] [${record.level.toUpperCase()}]`;
  const write = console[consoleMethod[record.level]];
  if (record.context !== undefined) write(prefix, record.message, record.context);
  else write(prefix, record.message);
}

export class Logger {
  /** Log calls write only while this is on; the shipped pages never turn it on. */
  isDevelopment = false;

  #log(level: LogLevel, message: string, context?: unknown): void {
    if (!this.isDevelopment) return;
    const record: LogRecord = { level, message, timestamp: new Date() };
    if (context !== undefined) record.context = context;
    logToConsole(record);
  }

  trace(message: string, context?: unknown): void {
    this.#log("trace", message, context);
  }
  debug(message: string, context?: unknown): void {
    this.#log("debug", message, context);
  }
  info(message: string, context?: unknown): void {
    this.#log("info", message, context);
  }
  warn(message: string, context?: unknown): void {
    this.#log("warn", message, context);
  }
  error(message: string, context?: unknown): void {
    this.#log("error", message, context);
  }
}

export const logger = new Logger();
