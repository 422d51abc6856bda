// The loopback server's gate: the token, the Host and the Origin of every request.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { request, startServer, type Server } from "./harness";

let server: Server;

beforeAll(async () => {
  server = await startServer();
});

afterAll(async () => {
  await server?.stop();
});

const call = JSON.stringify({ id: 1, kind: "invoke", cmd: "get_app_version", args: {} });

describe("loopback server", () => {
  const refused: {
    name: string;
    path: (t: string) => string;
    method?: string;
    headers?: (port: number) => Record<string, string>;
    body?: string;
  }[] = [
    { name: "a missing token", path: () => "/" },
    { name: "a missing token on a page file", path: () => "/index.html" },
    { name: "a wrong token", path: (t) => `/${t.replace(/^./, (c) => (c === "a" ? "b" : "a"))}/` },
    { name: "the token only as a query", path: (t) => `/?token=${t}` },
    { name: "a forged Host", path: (t) => `/${t}/`, headers: () => ({ Host: "evil.example" }) },
    { name: "a forged Host with the port", path: (t) => `/${t}/`, headers: (p) => ({ Host: `evil.example:${p}` }) },
    {
      name: "a foreign Origin on a call",
      path: (t) => `/${t}/call`,
      method: "POST",
      body: call,
      headers: () => ({ Origin: "http://evil.example", "Content-Type": "application/json" }),
    },
    { name: "a foreign Origin on the page", path: (t) => `/${t}/`, headers: () => ({ Origin: "null" }) },
    {
      name: "another port's Origin",
      path: (t) => `/${t}/call`,
      method: "POST",
      body: call,
      headers: (p) => ({ Origin: `http://127.0.0.1:${p + 1}` }),
    },
  ];
  it.each(refused)("refuses $name", async ({ path, method, headers, body }) => {
    const response = await request({
      port: server.port,
      path: path(server.token),
      method,
      headers: headers?.(server.port),
      body,
    });
    expect(response.status).toBe(403);
    expect(response.headers["access-control-allow-origin"]).toBeUndefined();
  });

  it("serves the page with the token and sends no CORS header", async () => {
    const response = await request({
      port: server.port,
      path: `/${server.token}/`,
      headers: { Origin: `http://127.0.0.1:${server.port}` },
    });
    expect(response.status).toBe(200);
    expect(response.body).toContain('<div id="root"></div>');
    expect(Object.keys(response.headers).filter((h) => h.startsWith("access-control-"))).toEqual([]);
  });

  const paths: [string, string][] = [
    ["", "text/html"],
    ["index.html", "text/html"],
    ["no/such/page", "text/html"],
  ];
  it.each(paths)("answers %j with %s", async (rest, type) => {
    const response = await request({ port: server.port, path: `/${server.token}/${rest}` });
    expect(response.status).toBe(200);
    expect(response.headers["content-type"]).toContain(type);
  });

  it("refuses a non-image file through the asset route", async () => {
    const response = await request({
      port: server.port,
      path: `/${server.token}/asset?path=${encodeURIComponent("/etc/passwd")}`,
    });
    expect(response.status).toBe(403);
  });
});
