// Rows of frames of one height that fill a width, as strips of film: frames keep their roll
// order, a frame joins a row only while the row still fits, and each row is scaled to the width
// within limits so that a short last row is not stretched across the page.

export interface FrameEntry {
  photo: string;
  index: number;
}

export interface ThumbnailSize {
  w: number;
  h: number;
}

export type ThumbnailSizes = Record<string, ThumbnailSize>;

export interface JustifiedRow {
  items: FrameEntry[];
  widths: number[];
}

export interface JustifyOptions {
  rowHeight?: number;
  gap?: number;
  sidePad?: number;
  minScale?: number;
  maxScale?: number;
}

/** The options the film-strip grid lays out with. */
export const GRID_LAYOUT: Required<JustifyOptions> = {
  rowHeight: 220,
  gap: 8,
  sidePad: 48,
  minScale: 0.9,
  maxScale: 1.2,
};

const DEFAULTS: Required<JustifyOptions> = {
  rowHeight: 220,
  gap: 8,
  sidePad: 96,
  minScale: 0.85,
  maxScale: 1.25,
};

// A frame whose thumbnail size is not known yet is laid out as 3:2.
const DEFAULT_ASPECT = 1.5;

function naturalWidth(entry: FrameEntry, sizes: ThumbnailSizes, rowHeight: number): number {
  const size = sizes[entry.photo];
  const aspect = size && size.w > 0 && size.h > 0 ? size.w / size.h : DEFAULT_ASPECT;
  return rowHeight * aspect;
}

/** Rows for `frames` in a pane `containerWidth` wide; every frame lands in exactly one row. */
export function computeJustifiedRows(
  frames: readonly FrameEntry[],
  containerWidth: number,
  sizes: ThumbnailSizes,
  options: JustifyOptions = {},
): JustifiedRow[] {
  const { rowHeight, gap, sidePad, minScale, maxScale } = { ...DEFAULTS, ...options };
  const available = Math.max(0, containerWidth - sidePad);
  const rows: JustifiedRow[] = [];
  let items: FrameEntry[] = [];
  let naturals: number[] = [];
  let running = 0;

  const close = () => {
    if (items.length === 0) return;
    const space = available - gap * (items.length - 1);
    const sum = naturals.reduce((a, b) => a + b, 0);
    const scale = Math.min(maxScale, Math.max(minScale, space / Math.max(1, sum)));
    // Math.round rounds halves up, as the widths should be.
    rows.push({ items, widths: naturals.map((n) => Math.round(n * scale)) });
    items = [];
    naturals = [];
    running = 0;
  };

  for (const frame of frames) {
    const natural = naturalWidth(frame, sizes, rowHeight);
    const extra = items.length > 0 ? gap : 0;
    if (items.length > 0 && running + extra + natural > available) close();
    running += (items.length > 0 ? gap : 0) + natural;
    items.push(frame);
    naturals.push(natural);
  }
  close();
  return rows;
}
