// Debian's Chromium and the flags it runs with here: no sandbox as root, and nothing that
// reaches off this machine.
export const CHROMIUM = process.env.GL_CHROMIUM ?? "/usr/bin/chromium";

export const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
  "--disable-dev-shm-usage",
];
