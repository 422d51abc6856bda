// Fakes of the services the back end talks to (account, update check, downloads), each an HTTP
// server on 127.0.0.1 that a test points a temporary home's settings at. Every one is closed
// when the test that started it ends.
import http from "node:http";
import { onTestFinished } from "vitest";
import type { TempHome } from "./harness";

export interface LoopbackService {
  /** "http://127.0.0.1:<port>". */
  origin: string;
  /** Stops taking connections (the test's end does it too). */
  close(): void;
}

/** A service on a free port of 127.0.0.1 that `handler` answers; `origin` is its own address. */
export async function loopbackService(
  handler: (req: http.IncomingMessage, res: http.ServerResponse, origin: string) => void,
): Promise<LoopbackService> {
  let origin = "";
  const service = http.createServer((req, res) => handler(req, res, origin));
  await new Promise<void>((done) => service.listen(0, "127.0.0.1", done));
  origin = `http://127.0.0.1:${(service.address() as { port: number }).port}`;
  let open = true;
  const close = () => {
    if (open) service.close();
    open = false;
  };
  onTestFinished(close);
  return { origin, close };
}

export type Reply = { status: number; body: object };

/** An account service set as `home`'s, whose answer to each path the test sets (and may change
 * later in `replies`); it records the request bodies. */
export async function accountService(home: TempHome, replies: Record<string, Reply>) {
  const bodies: string[] = [];
  const service = await loopbackService((req, res) => {
    let body = "";
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => {
      bodies.push(body);
      const reply = replies[req.url ?? ""] ?? { status: 404, body: { success: false } };
      res.writeHead(reply.status, { "Content-Type": "application/json" });
      res.end(JSON.stringify(reply.body));
    });
  });
  home.env.GRAINLEDGER_ACCOUNT_API_BASE = `${service.origin}/api/account`;
  return { replies, bodies, close: service.close };
}

/** An update service set as `home`'s update check: the check is answered with `reply` (made
 * from the service's origin, so it can offer downloads from it), recording the channel asked
 * for; `files` are served by path; anything else is 404. */
export async function updateService(
  home: TempHome,
  reply: object | ((origin: string) => object),
  files: Record<string, Buffer> = {},
): Promise<{ channels: string[] }> {
  const channels: string[] = [];
  const service = await loopbackService((req, res, origin) => {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    if (url.pathname === "/api/updates/check") {
      channels.push(url.searchParams.get("channel") ?? "");
      res.writeHead(200, { "Content-Type": "application/json" });
      res.end(JSON.stringify(typeof reply === "function" ? reply(origin) : reply));
    } else {
      serveFile(res, files[url.pathname]);
    }
  });
  home.env.GRAINLEDGER_UPDATE_CHECK_URL = `${service.origin}/api/updates/check`;
  return { channels };
}

/** A download service whose files are served by path (anything else is 404); its origin. */
export async function downloadService(files: Record<string, { type?: string; body: Buffer }>): Promise<string> {
  const service = await loopbackService((req, res) => {
    const file = files[req.url ?? ""];
    if (file?.type) res.setHeader("Content-Type", file.type);
    serveFile(res, file?.body);
  });
  return service.origin;
}

function serveFile(res: http.ServerResponse, body: Buffer | undefined) {
  if (!body) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { "Content-Length": body.length });
  res.end(body);
}
