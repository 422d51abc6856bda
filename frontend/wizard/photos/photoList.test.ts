import { describe, expect, it } from "vitest";
import { EMPTY_PHOTO_LIST, orderByDate, photoListReducer, type PhotoList, type PhotoListAction } from "./photoList";

const run = (actions: PhotoListAction[], from: PhotoList = EMPTY_PHOTO_LIST) => actions.reduce(photoListReducer, from);
const names = (list: PhotoList) => list.frames.map((f) => f.path.slice(f.path.lastIndexOf("/") + 1));

describe("the photo list", () => {
  it.each<[string, PhotoListAction[], string[], string, boolean]>([
    [
      "a new selection is shown A-Z",
      [{ type: "replace", paths: ["/r/b.jpg", "/r/a.jpg", "/r/c.jpg"] }],
      ["a.jpg", "b.jpg", "c.jpg"],
      "filename-az",
      false,
    ],
    [
      "a drop of the same size keeps its own order",
      [
        { type: "replace", paths: ["/r/b.jpg", "/r/a.jpg"] },
        { type: "replace", paths: ["/s/z.jpg", "/s/y.jpg"] },
      ],
      ["z.jpg", "y.jpg"],
      "filename-az",
      false,
    ],
    [
      "a moved frame makes the order the user's own",
      [
        { type: "replace", paths: ["/r/b.jpg", "/r/a.jpg", "/r/c.jpg"] },
        { type: "move", index: 2, delta: -1 },
      ],
      ["a.jpg", "c.jpg", "b.jpg"],
      "custom",
      true,
    ],
    [
      "Z-A after a move clears the custom order",
      [
        { type: "replace", paths: ["/r/b.jpg", "/r/a.jpg", "/r/c.jpg"] },
        { type: "move", index: 2, delta: -1 },
        { type: "chooseMode", mode: "filename-za" },
      ],
      ["c.jpg", "b.jpg", "a.jpg"],
      "filename-za",
      false,
    ],
    [
      "after a move and Clear All a new selection keeps its order",
      [
        { type: "replace", paths: ["/r/b.jpg", "/r/a.jpg", "/r/c.jpg"] },
        { type: "move", index: 0, delta: 1 },
        { type: "clear" },
        { type: "replace", paths: ["/s/q.jpg", "/s/p.jpg"] },
      ],
      ["q.jpg", "p.jpg"],
      "custom",
      true,
    ],
    [
      "after a date mode and Clear All the new list is not sorted",
      [
        { type: "replace", paths: ["/r/b.jpg", "/r/a.jpg"] },
        { type: "chooseMode", mode: "date-created-asc" },
        { type: "clear" },
        { type: "replace", paths: ["/s/q.jpg", "/s/p.jpg", "/s/o.jpg"] },
      ],
      ["q.jpg", "p.jpg", "o.jpg"],
      "date-created-asc",
      false,
    ],
    [
      "a removal counts as the user's order",
      [
        { type: "replace", paths: ["/r/b.jpg", "/r/a.jpg", "/r/c.jpg"] },
        { type: "remove", index: 1 },
      ],
      ["a.jpg", "c.jpg"],
      "custom",
      true,
    ],
    [
      "moves past either end change nothing",
      [
        { type: "replace", paths: ["/r/a.jpg", "/r/b.jpg"] },
        { type: "move", index: 0, delta: -1 },
        { type: "move", index: 1, delta: 1 },
      ],
      ["a.jpg", "b.jpg"],
      "filename-az",
      false,
    ],
    [
      "choosing Custom Order changes nothing else",
      [
        { type: "replace", paths: ["/r/b.jpg", "/r/a.jpg"] },
        { type: "chooseMode", mode: "custom" },
      ],
      ["a.jpg", "b.jpg"],
      "custom",
      false,
    ],
  ])("%s", (_name, actions, expected, mode, custom) => {
    const list = run(actions);
    expect(names(list)).toEqual(expected);
    expect(list.sortMode).toBe(mode);
    expect(list.customOrder).toBe(custom);
  });

  it("keeps the same file chosen twice as two frames with their own ids", () => {
    const list = run([{ type: "replace", paths: ["/r/a.jpg", "/r/a.jpg", "/r/b.jpg"] }]);
    expect(list.frames.map((f) => f.path)).toEqual(["/r/a.jpg", "/r/a.jpg", "/r/b.jpg"]);
    expect(new Set(list.frames.map((f) => f.id)).size).toBe(3);
    const removed = photoListReducer(list, { type: "remove", index: 1 });
    expect(removed.frames.map((f) => f.id)).toEqual([list.frames[0].id, list.frames[2].id]);
  });

  it("drops a date sort begun on a list that has changed since", () => {
    const list = run([
      { type: "replace", paths: ["/r/a.jpg", "/r/b.jpg", "/r/c.jpg"] },
      { type: "chooseMode", mode: "date-created-desc" },
    ]);
    const begunAt = list.version;
    const reversed = [...list.frames].reverse().map((f) => f.id);
    const moved = photoListReducer(list, { type: "move", index: 0, delta: 1 });
    const late = photoListReducer(moved, { type: "dateSorted", version: begunAt, order: reversed });
    expect(names(late)).toEqual(["b.jpg", "a.jpg", "c.jpg"]);
    const inTime = photoListReducer(list, { type: "dateSorted", version: begunAt, order: reversed });
    expect(names(inTime)).toEqual(["c.jpg", "b.jpg", "a.jpg"]);
    expect(inTime.version).toBe(begunAt + 1);
  });
});

describe("orderByDate", () => {
  const frames = [1, 2, 3, 4].map((id) => ({ id, path: `/r/${id}.jpg` }));
  const times = [
    { created: 30, modified: 1 },
    { created: 10, modified: 4 },
    { created: 30, modified: 3 },
    { created: 20, modified: 2 },
  ];
  it.each([
    ["date-created-asc", [2, 4, 1, 3]],
    ["date-created-desc", [1, 3, 4, 2]],
    ["date-modified-asc", [1, 4, 3, 2]],
    ["date-modified-desc", [2, 3, 4, 1]],
  ] as const)("%s", (mode, ids) => expect(orderByDate(frames, times, mode)).toEqual(ids));
});
