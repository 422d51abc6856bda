import { describe, expect, it } from "vitest";
import { cloneOrdered, orderedKeys, parseOrdered, setOrderedKey, stringifyOrdered } from "./orderedJson";

describe("parseOrdered and stringifyOrdered", () => {
  it.each([
    '{"b":1,"120":2,"a":{"220":[1,2,{"9":null,"x":"y"}],"-1":0,"1.5":1}}',
    '{"__proto__":{"polluted":true},"k":"é\\n\\"q\\""}',
    '[1,-0.5,2e+21,true,false,null,"",{},[]]',
    '{"emoji":"🎞️","same":"ƒ/1.4"}',
    '"just text"',
    "42",
  ])("writes compact text back unchanged: %s", (text) => {
    expect(stringifyOrdered(parseOrdered(text))).toBe(text);
  });

  it.each([' { "a" : [ 1 , 2 ] ,\n\t"b" : { } } ', '{"a":1,"a":2,"b":3}', '{"x":"\\ud83c\\udf9e","y":1E3}'])(
    "reads like JSON.parse: %s",
    (text) => {
      expect(parseOrdered(text)).toEqual(JSON.parse(text));
    },
  );

  it("keeps a repeated key in its first place with its last value", () => {
    expect(stringifyOrdered(parseOrdered('{"a":1,"b":2,"a":3}'))).toBe('{"a":3,"b":2}');
  });

  it("stores __proto__ as an own key, never as the prototype", () => {
    const value = parseOrdered('{"__proto__":{"polluted":true}}') as Record<string, unknown>;
    expect(Object.getPrototypeOf(value)).toBe(Object.prototype);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(Object.keys(value)).toEqual(["__proto__"]);
  });

  it.each(["", "{", '{"a":}', '{"a":1,}', "[1,]", "01", "'a'", '{"a":1} x', "tru", '"\\x"', '"a\nb"'])(
    "refuses %j as JSON.parse does",
    (text) => {
      expect(() => JSON.parse(text)).toThrow(SyntaxError);
      expect(() => parseOrdered(text)).toThrow(SyntaxError);
    },
  );
});

describe("keys added and copies", () => {
  it("puts a new key last, an integer-like one too, and keeps an existing key's place", () => {
    const value = parseOrdered('{"b":1,"a":2}') as Record<string, unknown>;
    setOrderedKey(value, "120", "new");
    setOrderedKey(value, "b", "again");
    expect(orderedKeys(value)).toEqual(["b", "a", "120"]);
    expect(stringifyOrdered(value)).toBe('{"b":"again","a":2,"120":"new"}');
  });

  it("leaves a deleted key out", () => {
    const value = parseOrdered('{"120":1,"a":2}') as Record<string, unknown>;
    delete value["120"];
    expect(stringifyOrdered(value)).toBe('{"a":2}');
  });

  it("copies deeply with the order, and the copy changes alone", () => {
    const value = parseOrdered('{"b":{"20":[1],"10":[2]},"a":[{"z":1,"1":2}]}') as Record<
      string,
      Record<string, number[]>
    >;
    const copy = cloneOrdered(value);
    copy.b["20"].push(9);
    setOrderedKey(copy.b, "5", []);
    expect(stringifyOrdered(value)).toBe('{"b":{"20":[1],"10":[2]},"a":[{"z":1,"1":2}]}');
    expect(stringifyOrdered(copy)).toBe('{"b":{"20":[1,9],"10":[2],"5":[]},"a":[{"z":1,"1":2}]}');
  });

  it("writes objects it never parsed as JSON.stringify does, undefined left out", () => {
    expect(stringifyOrdered({ b: 1, a: undefined, c: [undefined, 2] })).toBe(
      JSON.stringify({ b: 1, a: undefined, c: [undefined, 2] }),
    );
  });
});
