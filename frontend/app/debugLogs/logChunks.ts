// A long debug log cut into blocks of whole lines, so the viewer lays out only the blocks in
// view: a 20 MB log is some 175,000 lines.
export const LINES_PER_CHUNK = 1000;

export interface LogChunk {
  text: string;
  lines: number;
}

/** The log's lines in blocks of `perChunk`; a final newline makes no empty block. */
export function logChunks(text: string, perChunk: number = LINES_PER_CHUNK): LogChunk[] {
  if (text === "") return [];
  const body = text.endsWith("\n") ? text.slice(0, -1) : text;
  const chunks: LogChunk[] = [];
  let start = 0;
  while (start <= body.length) {
    let end = start;
    let lines = 0;
    while (lines < perChunk) {
      const next = body.indexOf("\n", end);
      lines += 1;
      if (next < 0) {
        end = body.length;
        break;
      }
      end = next + 1;
    }
    const last = end >= body.length;
    chunks.push({ text: body.slice(start, last ? body.length : end - 1), lines });
    if (last) break;
    start = end;
  }
  return chunks;
}
