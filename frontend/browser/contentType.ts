// The content type a test server gives a built page's file, by its extension.
import { extname } from "node:path";

const TYPES: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".png": "image/png",
};

export const contentType = (file: string): string => TYPES[extname(file)] ?? "application/octet-stream";
