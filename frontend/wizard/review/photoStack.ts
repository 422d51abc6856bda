// Where each card of the success screen's photo stack lies: a loose, hand-dropped pile.

export const STACK_LIMIT = 8;

export interface StackCard {
  rotation: number;
  x: number;
  y: number;
  scale: number;
  zIndex: number;
  delay: number;
}

/** Card k of a stack of m cards. */
export function stackCard(k: number, m: number): StackCard {
  return {
    rotation: (k - m / 2) * 8 + Math.sin(k * 2.3) * 10,
    x: Math.cos(k * 1.7) * 40,
    y: Math.sin(k * 2.1) * 15,
    scale: 0.95 - k * 0.015,
    zIndex: m - k,
    delay: 0.05 + k * 0.08,
  };
}

/** The card's transform: offsets, then rotation, then scale. */
export function stackTransform(card: StackCard): string {
  return `translate(${card.x.toFixed(2)}px, ${card.y.toFixed(2)}px) rotate(${card.rotation.toFixed(2)}deg) scale(${card.scale.toFixed(3)})`;
}
