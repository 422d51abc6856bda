// Counts in the page's texts: "1 lens", "2 lenses", "0 lenses".

/** The word that agrees with `n`: `one` for 1, else `many` ("was" / "were" too). */
export const pluralWord = (n: number, one: string, many: string) => (n === 1 ? one : many);

/** `n` and the noun that agrees with it. */
export const plural = (n: number, one: string, many: string) => `${n} ${pluralWord(n, one, many)}`;
