// Benchmark: the preset search per keystroke over 1,000 presets of each kind, typed one
// character at a time, both as searchPresets alone and as the screens call it (filter with
// matchesPresetSearch, then rank with searchPresets). Prints p50, p95 and the worst keystroke.
// Run: npm run bench:search
import { reportFigure } from "./ratioReporter";
import {
  cameraSearchFields,
  filmSearchFields,
  lensSearchFields,
  matchesPresetSearch,
  searchPresets,
  type SearchFieldValue,
} from "../presets/presetSearch";

const COUNT = 1000;
const ROUNDS = 20;
const GOAL_MS = 5;

// A small deterministic generator, so every run searches the same lists.
let seed = 20260316;
const next = () => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
};
const pick = <T>(list: readonly T[]): T => list[Math.floor(next() * list.length)];

const MAKERS = [
  "Nikon",
  "Canon",
  "Leica",
  "Pentax",
  "Olympus",
  "Minolta",
  "Hasselblad",
  "Mamiya",
  "Zeiss",
  "Voigtländer",
  "Fujifilm",
  "Rollei",
];
const FILMS = [
  "Portra",
  "Ektar",
  "Tri-X",
  "HP5 Plus",
  "Delta",
  "Gold",
  "Superia",
  "Velvia",
  "Provia",
  "Pan F",
  "Fomapan",
  "Cinestill",
];
const FORMATS = ["35mm", "medium_format", "large_format", "instant", "aps", "110"];

const cameras = Array.from({ length: COUNT }, (_, i) => {
  const make = pick(MAKERS);
  const model = `${pick(["F", "AE-", "M", "K", "OM-", "X-", "RB", "SL"])}${1 + Math.floor(next() * 90)}`;
  return {
    name: `${make} ${model} #${i}`,
    manufacturer: make,
    model,
    serial: String(100000 + i),
    film_format: pick(FORMATS),
  };
});
const films = Array.from({ length: COUNT }, (_, i) => {
  const make = pick(["Kodak", "Ilford", "Fujifilm", "Foma", "Agfa", "Rollei"]);
  const film = pick(FILMS);
  const iso = pick(["50", "100", "125", "200", "400", "800", "3200"]);
  return {
    name: `${make} ${film} ${iso} (${i})`,
    manufacturer: make,
    film_name: film,
    iso,
    format: pick(FORMATS),
    film_stock_type: pick(["Colour Negative (C-41)", "Black & White (Standard)", null]),
  };
});
const lenses = Array.from({ length: COUNT }, (_, i) => {
  const make = pick(MAKERS);
  const min = pick(["14", "21", "24", "28", "35", "50", "85", "105", "135", "200"]);
  const zoom = next() < 0.3;
  const max = zoom ? String(Number(min) * 3) : null;
  const aperture = pick(["1.2", "1.4", "1.8", "2", "2.8", "3.5", "4"]);
  const lensName = `${make} ${zoom ? `${min}-${max}mm` : `${min}mm`} f/${aperture}`;
  return {
    name: `${lensName} ${i}`,
    lens_name: lensName,
    manufacturer: make,
    model: null,
    focal_min: min,
    focal_max: max,
    aperture_max: aperture,
    aperture_min: null,
    lens_serial: String(i),
  };
});

/** Every prefix of each phrase: one search per keystroke. */
const keystrokes = (phrases: string[]) =>
  phrases.flatMap((p) => Array.from({ length: p.length }, (_, i) => p.slice(0, i + 1)));

interface Kind<T> {
  name: string;
  presets: T[];
  fields: (preset: T) => SearchFieldValue[];
  phrases: string[];
}

const kinds: Kind<never>[] = [
  {
    name: "cameras",
    presets: cameras,
    fields: cameraSearchFields,
    phrases: ["nikon f3", "hasselblad", "medium_format 10012"],
  },
  { name: "films", presets: films, fields: filmSearchFields, phrases: ["portra 400", "ilford hp5 plus", "c-41 35mm"] },
  { name: "lenses", presets: lenses, fields: lensSearchFields, phrases: ["50mm f/1.4", "zeiss 24-72", "ƒ/2.8 leica"] },
] as unknown as Kind<never>[];

function percentile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

function measure(run: (query: string) => unknown, queries: string[]): number[] {
  const times: number[] = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    for (const query of queries) {
      const start = performance.now();
      run(query);
      times.push(performance.now() - start);
    }
  }
  return times.sort((a, b) => a - b);
}

let worst = 0;
for (const kind of kinds) {
  const queries = keystrokes(kind.phrases);
  // The first keystroke on a fresh list also tokenises every preset once.
  const coldStart = performance.now();
  searchPresets(kind.presets, queries[0], kind.fields);
  const cold = performance.now() - coldStart;

  const alone = measure((q) => searchPresets(kind.presets, q, kind.fields), queries);
  const screen = measure(
    (q) =>
      searchPresets(
        kind.presets.filter((p) => matchesPresetSearch(q, kind.fields(p))),
        q,
        kind.fields,
      ),
    queries,
  );
  for (const [label, times] of [
    ["searchPresets", alone],
    ["filter + rank", screen],
  ] as const) {
    const p95 = percentile(times, 95);
    worst = Math.max(worst, p95);
    console.log(
      `${kind.name.padEnd(8)} ${label.padEnd(14)} ${times.length} keystrokes: p50 ${percentile(times, 50).toFixed(3)} ms, ` +
        `p95 ${p95.toFixed(3)} ms, max ${times[times.length - 1].toFixed(3)} ms` +
        (label === "searchPresets" ? ` (first keystroke on a fresh list ${cold.toFixed(3)} ms)` : ""),
    );
  }
}
reportFigure("preset search worst p95 per keystroke", worst, "ms", `< ${GOAL_MS}`);
if (worst >= GOAL_MS) process.exitCode = 1;
