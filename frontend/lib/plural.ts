// Counts in the page's texts: "1 lens", "2 lenses", "0 lenses".

/** `n` and the noun that agrees with it. */
export const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;
