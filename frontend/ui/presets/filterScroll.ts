// The measurements behind a chip row's fading edges and its sideways wheel.

export interface ScrollBox {
  scrollLeft: number;
  clientWidth: number;
  scrollWidth: number;
}

/** Which edges hide chips: the left once scrolled, the right until the end (1 px tolerance). */
export function fadeVisibility({ scrollLeft, clientWidth, scrollWidth }: ScrollBox): { left: boolean; right: boolean } {
  const atStart = scrollLeft <= 0;
  const atEnd = scrollLeft + clientWidth >= scrollWidth - 1;
  return { left: !atStart, right: !atEnd };
}

/**
 * The sideways distance a wheel turn moves the chips, or 0 when the page should scroll
 * instead: chips that fit, or a turn whose chosen delta is 0.
 */
export function wheelScrollDelta(
  box: Pick<ScrollBox, "clientWidth" | "scrollWidth">,
  deltaX: number,
  deltaY: number,
): number {
  if (box.scrollWidth <= box.clientWidth) return 0;
  return Math.abs(deltaY) > Math.abs(deltaX) ? deltaY : deltaX;
}
