import { describe, expect, it } from "vitest";
import { withLoopExiftool } from "./benchRoll";
import { cpuBetween, type CpuSample, parseStat, processKind } from "./windowCpu";

describe("a process's own CPU from /proc/<pid>/stat", () => {
  it.each([
    {
      case: "a plain name",
      text: "4242 (WebKitWebProces) S 4200 4200 4200 0 -1 4194560 9000 0 12 0 350 120 7 3 20 0 21 0 900 0 0",
      expected: { name: "WebKitWebProces", ppid: 4200, ticks: 470 },
    },
    {
      case: "a name with spaces and parentheses",
      text: "77 (a (b) c) R 1 77 77 0 -1 0 0 0 0 0 5 6 1000 1000 20 0 1 0 9 0 0",
      expected: { name: "a (b) c", ppid: 1, ticks: 11 },
    },
  ])("$case: user and system time, not the children's", ({ text, expected }) => {
    expect(parseStat(text)).toEqual(expected);
  });

  it("is nothing for a text that is not a stat line", () => {
    expect(parseStat("gone")).toBeNull();
  });

  it("tells the program, the web view's processes and the others apart", () => {
    expect([
      processKind("grainledger_win", true),
      processKind("WebKitWebProces", false),
      processKind("WebKitNetworkPr", false),
      processKind("bwrap", false),
    ]).toEqual(["program", "web", "network", "bwrap"]);
  });
});

const sample = (at: number, entries: [number, string, number][]): CpuSample => ({
  at,
  byProcess: new Map(entries.map(([pid, kind, ms]) => [pid, { kind, ms }])),
});

describe("the CPU between two moments", () => {
  const samples = [
    sample(1000, [
      [1, "program", 100],
      [2, "web", 200],
    ]),
    sample(1100, [
      [1, "program", 110],
      [2, "web", 240],
    ]),
    sample(1200, [
      [1, "program", 130],
      [2, "web", 260],
      [3, "network", 5],
    ]),
  ];

  it.each([
    {
      case: "on the samples",
      from: 1000,
      to: 1200,
      expected: { total: 95, byKind: { program: 30, web: 60, network: 5 } },
    },
    {
      case: "between samples, read off the line between them",
      from: 1050,
      to: 1150,
      expected: { total: 50, byKind: { program: 15, web: 30, network: 5 } },
    },
    {
      case: "past the last sample",
      from: 1100,
      to: 5000,
      expected: { total: 45, byKind: { program: 20, web: 20, network: 5 } },
    },
  ])("$case", ({ from, to, expected }) => {
    const got = cpuBetween(samples, from, to);
    expect(got.total).toBeCloseTo(expected.total, 6);
    for (const [kind, ms] of Object.entries(expected.byKind)) expect(got.byKind[kind]).toBeCloseTo(ms, 6);
  });
});

describe("a run with the loop's ExifTool time swapped in", () => {
  it("takes each pair's ExifTool wall time out of the program's run and puts the loop's in", () => {
    const program = {
      seconds: [20, 22],
      exiftool: [
        { wallMs: 15_000, cpuMs: 14_000 },
        { wallMs: 18_000, cpuMs: 14_500 },
      ],
    };
    const loop = {
      seconds: [19, 19.5],
      exiftool: [
        { wallMs: 14_000, cpuMs: 13_900 },
        { wallMs: 14_500, cpuMs: 14_200 },
      ],
    };
    const swapped = withLoopExiftool(program, loop);
    expect(swapped[0]).toBeCloseTo(19, 6);
    expect(swapped[1]).toBeCloseTo(18.5, 6);
  });
});
