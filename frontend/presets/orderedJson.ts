// JSON text in and out with the document's own key order. Plain objects list integer-like
// keys ("120", "220") before all others, so a parsed object remembers the order its keys had
// in the text, and writing it back follows that order; keys added later go last.

const keyOrder = new WeakMap<object, string[]>();

function remember(target: object, keys: string[]): void {
  keyOrder.set(target, keys);
}

/** The keys of `target` in document order: the remembered ones still present, then the rest. */
export function orderedKeys(target: object): string[] {
  const own = Object.keys(target);
  const known = keyOrder.get(target);
  if (!known) return own;
  const present = new Set(own);
  const first = known.filter((key) => present.has(key));
  const listed = new Set(first);
  return [...first, ...own.filter((key) => !listed.has(key))];
}

/**
 * Sets `key` on `target`; a key it lacked goes after all keys it had, whatever its form.
 * (`__proto__` is stored as an own property, as JSON.parse does.)
 */
export function setOrderedKey(target: Record<string, unknown>, key: string, value: unknown): void {
  const had = Object.prototype.hasOwnProperty.call(target, key);
  if (!had) remember(target, [...orderedKeys(target), key]);
  Object.defineProperty(target, key, { value, enumerable: true, writable: true, configurable: true });
}

/** A deep copy of a JSON value; copied objects keep their key order. */
export function cloneOrdered<T>(value: T): T {
  if (Array.isArray(value)) return value.map((item) => cloneOrdered(item)) as T;
  if (value !== null && typeof value === "object") {
    const copy: Record<string, unknown> = {};
    const keys = orderedKeys(value);
    for (const key of keys) {
      Object.defineProperty(copy, key, {
        value: cloneOrdered((value as Record<string, unknown>)[key]),
        enumerable: true,
        writable: true,
        configurable: true,
      });
    }
    remember(copy, keys);
    return copy as T;
  }
  return value;
}

/** Compact JSON text; objects in document order, otherwise as JSON.stringify writes. */
export function stringifyOrdered(value: unknown): string {
  const text = write(value);
  return text === undefined ? "null" : text;
}

function write(value: unknown): string | undefined {
  if (value === undefined || typeof value === "function" || typeof value === "symbol") return undefined;
  if (value === null || typeof value !== "object") return JSON.stringify(value);
  if (Array.isArray(value)) return `[${value.map((item) => write(item) ?? "null").join(",")}]`;
  const parts: string[] = [];
  for (const key of orderedKeys(value)) {
    const text = write((value as Record<string, unknown>)[key]);
    if (text !== undefined) parts.push(`${JSON.stringify(key)}:${text}`);
  }
  return `{${parts.join(",")}}`;
}

/**
 * Parses JSON text as JSON.parse does (a repeated key keeps its first place and its last
 * value), remembering each object's key order. Throws SyntaxError on text that is not JSON.
 */
export function parseOrdered(text: string): unknown {
  let at = 0;
  const fail = (what: string): never => {
    throw new SyntaxError(`${what} at position ${at} of the JSON text`);
  };
  const space = () => {
    while (at < text.length && " \t\n\r".includes(text[at])) at += 1;
  };
  const scalar = (pattern: RegExp): unknown => {
    pattern.lastIndex = at;
    const match = pattern.exec(text);
    if (!match) return fail("Unexpected character");
    at += match[0].length;
    return JSON.parse(match[0]);
  };
  // JSON strings may not hold raw control characters.
  // eslint-disable-next-line no-control-regex
  const STRING = /"(?:[^"\\\u0000-\u001f]|\\(?:["\\/bfnrt]|u[0-9a-fA-F]{4}))*"/y;
  const NUMBER = /-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?/y;
  const WORD = /true|false|null/y;

  /** Reads the comma-separated items of an object or array with `item`, up to and past `close`. */
  const items = (close: "}" | "]", item: () => void) => {
    space();
    if (text[at] === close) {
      at += 1;
      return;
    }
    for (;;) {
      item();
      space();
      if (text[at] === ",") {
        at += 1;
        continue;
      }
      if (text[at] === close) {
        at += 1;
        return;
      }
      fail(`Expected ',' or '${close}'`);
    }
  };

  const value = (): unknown => {
    space();
    const c = text[at];
    if (c === "{") {
      at += 1;
      const target: Record<string, unknown> = {};
      const keys: string[] = [];
      items("}", () => {
        space();
        if (text[at] !== '"') fail("Expected a key");
        const key = scalar(STRING) as string;
        space();
        if (text[at] !== ":") fail("Expected ':'");
        at += 1;
        const item = value();
        if (!Object.prototype.hasOwnProperty.call(target, key)) keys.push(key);
        Object.defineProperty(target, key, { value: item, enumerable: true, writable: true, configurable: true });
      });
      remember(target, keys);
      return target;
    }
    if (c === "[") {
      at += 1;
      const list: unknown[] = [];
      items("]", () => list.push(value()));
      return list;
    }
    if (c === '"') return scalar(STRING);
    if (c === "t" || c === "f" || c === "n") return scalar(WORD);
    return scalar(NUMBER);
  };

  const result = value();
  space();
  if (at < text.length) fail("Unexpected text after the JSON value");
  return result;
}
