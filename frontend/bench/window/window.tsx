// The page the window benchmark loads into the program's own window (through its message
// bridge, as users run it): one scenario, read from scenario.json beside it, run the way a user
// would; the figures go back as the window title "bench-result <JSON>".
import { createElement as h, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import "../../styles/index.css";
import { connectPlatform, type Platform } from "../../bridge";
import { createDebugLogClient } from "../../lib/debugLogClient";
import { createPageEvents } from "../../ui/pageEvents";
import { ShellContext } from "../../ui/ShellContext";
import { PhotoSelectionStep } from "../../wizard/photos/PhotoSelectionStep";
import { ReviewStep } from "../../wizard/review/ReviewStep";

type Scenario = { kind: "roll"; roll: Record<string, unknown> } | { kind: "photos"; paths: string[] };

const base = connectPlatform();
const now = () => performance.now();
const nextFrame = () => new Promise<void>((r) => requestAnimationFrame(() => r()));

async function until(what: () => boolean): Promise<void> {
  while (!what()) await nextFrame();
}

/** Once `what` holds, looked at on each change of the page, and the frame drawn after it: no
 * frame is asked for meanwhile, since a frame every turn of the display would be the
 * benchmark's own work in the window measured. */
async function drawnOnce(what: () => boolean): Promise<void> {
  if (!what()) {
    await new Promise<void>((done) => {
      const observer = new MutationObserver(() => {
        if (!what()) return;
        observer.disconnect();
        done();
      });
      observer.observe(document.body, { childList: true, subtree: true });
    });
  }
  await nextFrame();
}

function show(platform: Platform, content: ReactNode) {
  const shell = { platform, log: createDebugLogClient(platform), events: createPageEvents() };
  createRoot(document.getElementById("root")!).render(
    h(
      ShellContext.Provider,
      { value: shell },
      h(
        "div",
        { id: "app-root", className: "app-root", style: { height: "100vh" } },
        h("main", { id: "app-main-content" }, content),
      ),
    ),
  );
}

/** `platform` with the send and answer times of each command it carries, in the page's own
 * clock: what the page does between an answer and the next command is told apart from the
 * bridge and the back end. */
function timed(platform: Platform) {
  const calls: { cmd: string; sent: number; answered: number }[] = [];
  const invoke = ((cmd: string, args: never) => {
    const call = { cmd, sent: now(), answered: 0 };
    calls.push(call);
    const answer = (platform.invoke as (c: string, a: never) => Promise<unknown>)(cmd, args);
    const done = () => {
      call.answered = now();
    };
    answer.then(done, done);
    return answer;
  }) as Platform["invoke"];
  return { platform: { ...platform, invoke }, calls };
}

const sum = (values: number[]) => values.reduce((a, b) => a + b, 0);

/** Waits for the benchmark's word that the window has settled after its start (the script
 * compiled, the first collections done): it puts "go.json" beside the page once the window's
 * processes are quiet, as a window is by the time a user reaches Apply. The page looks for it
 * four times a second. */
async function windowSettled(): Promise<void> {
  for (;;) {
    const answer = await fetch("go.json").catch(() => null);
    if (answer?.ok) return;
    await new Promise((r) => setTimeout(r, 250));
  }
}

/** Apply to the success screen, in seconds, and where the page's time went (milliseconds). */
async function roll(records: Record<string, unknown>) {
  const { platform, calls } = timed(base);
  show(
    platform,
    h(ReviewStep, {
      ...(records as object as Parameters<typeof ReviewStep>[0]),
      onBack: () => {},
      onComplete: () => {},
      transitionDirection: "forward",
      animateBottomNav: false,
    }),
  );
  const apply = () => [...document.querySelectorAll("button")].find((b) => b.textContent === "Apply Metadata →");
  await until(() => !!apply());
  await windowSettled();
  // The wall clock beside the page's own: the benchmark reads the window's CPU between the two.
  const appliedAt = Date.now();
  const started = now();
  apply()!.click();
  await drawnOnce(() => !!document.getElementById("review-success-container"));
  const ended = now();
  const doneAt = Date.now();
  const batch = calls.filter((c) => c.sent >= started);
  const writes = batch.filter((c) => c.cmd === "write_metadata");
  const copies = batch.filter((c) => c.cmd === "copy_file");
  const first = writes[0]?.sent ?? ended;
  const last = writes.at(-1)?.answered ?? ended;
  // From a write's answer to the next write sent: the page's own time between two photos.
  const between = writes.slice(1).map((w, i) => w.sent - writes[i].answered);
  return {
    seconds: (ended - started) / 1000,
    appliedAt,
    doneAt,
    writes: writes.length,
    // Apply to the first write: the checks of every photo and target, and the copies.
    beforeWritesMs: first - started,
    copiesMs: copies.length ? copies.at(-1)!.answered - copies[0].sent : 0,
    // Each write from sent to answered, as the page sees it: the bridge both ways and the back end.
    writeMs: sum(writes.map((w) => w.answered - w.sent)),
    pageBetweenMs: sum(between),
    pageBetweenMedianMs: [...between].sort((a, b) => a - b)[Math.floor(between.length / 2)] ?? 0,
    // The last answer to the success screen drawn.
    afterWritesMs: ended - last,
    // The copies and the writes on the wall clock, for the window's CPU in each.
    copiesAt: copies.length
      ? [performance.timeOrigin + copies[0].sent, performance.timeOrigin + copies.at(-1)!.answered]
      : null,
    writesAt: [performance.timeOrigin + first, performance.timeOrigin + last],
    otherCalls: batch.length - writes.length - copies.length,
  };
}

/** Main-thread time of drawn frames: from each frame's callbacks to the first task after it,
 * which follows the frame's style, layout and paint. With `counted`, the frames drawn after at
 * least one more of what it counts (the events since the frame before) are summed apart from
 * the others, so what a frame costs anyway is not put on the events. */
function frameCost(counted?: () => number) {
  let total = 0;
  let frames = 0;
  // The frames drawn with nothing new counted since the one before.
  let otherTotal = 0;
  let otherFrames = 0;
  let on = true;
  let seen = counted?.() ?? 0;
  let measuring = false;
  const channel = new MessageChannel();
  let start = 0;
  channel.port1.onmessage = () => {
    if (measuring) {
      total += now() - start;
      frames += 1;
    } else {
      otherTotal += now() - start;
      otherFrames += 1;
    }
  };
  const tick = () => {
    if (!on) return;
    const count = counted?.() ?? seen + 1;
    measuring = count > seen;
    seen = count;
    start = now();
    channel.port2.postMessage(0);
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return () => {
    on = false;
    return { total, frames, otherTotal, otherFrames };
  };
}

/** The photo step taking a drop of `paths`: the page time per "preview-ready" event, and the
 * scan-date pass of the drop. */
async function photos(paths: string[]) {
  const passes: { start: number; end?: number }[] = [];
  let handler = 0;
  let events = 0;
  const platform: Platform = {
    ...base,
    invoke: ((cmd: string, args: Record<string, unknown>) => {
      const info = cmd === "debug_log_info" ? String(args.info) : "";
      if (info.startsWith("Loading scan dates")) passes.push({ start: now() });
      if (info.startsWith("Collected scan dates")) passes[passes.length - 1].end = now();
      return base.invoke(cmd as never, args as never);
    }) as Platform["invoke"],
    listen: ((event: string, listener: (payload: unknown) => void) =>
      base.listen(event as never, (payload: unknown) => {
        if (event !== "preview-ready") return listener(payload);
        const t = now();
        listener(payload);
        handler += now() - t;
        events += 1;
      })) as Platform["listen"],
  };
  const idle = frameCost();
  await new Promise((r) => setTimeout(r, 2000));
  const quiet = idle();
  const busy = frameCost(() => events);
  show(
    platform,
    h(PhotoSelectionStep, { onPhotosSelected: () => {}, droppedFiles: paths, onDroppedFilesConsumed: () => {} }),
  );
  const pill = () => document.querySelector(".preview-progress")?.textContent ?? "";
  await until(() => pill().includes("Previews ready"));
  const drawn = busy();
  // The same page once its previews are in: what a frame of it costs with nothing arriving.
  const after = frameCost();
  await new Promise((r) => setTimeout(r, 2000));
  const settled = after();
  const framePerMs = quiet.total / Math.max(1, quiet.frames);
  // A frame of the pass costs something whether or not a preview came before it (the spinners
  // turn, the scan-date pass's calls are answered): an event is charged what a frame after it
  // costs beyond a frame of the same pass with no event before it.
  const passFrameMs = drawn.otherTotal / Math.max(1, drawn.otherFrames);
  const perEvent = (handler + drawn.total - passFrameMs * drawn.frames) / Math.max(1, events);
  const perEventOnEmptyPage = (handler + drawn.total - framePerMs * drawn.frames) / Math.max(1, events);
  // The scan-date pass the drop started, which Continue waits for; a sort reads no day again.
  await until(() => passes.length === 1 && passes[0].end !== undefined);
  return {
    events,
    perEventMs: perEvent,
    perEventOnEmptyPageMs: perEventOnEmptyPage,
    handlerMs: handler,
    frames: drawn.frames,
    frameMs: drawn.total,
    idleFrameMs: framePerMs,
    otherFrames: drawn.otherFrames,
    passFrameMs,
    settledFrameMs: settled.total / Math.max(1, settled.frames),
    passMs: passes[0].end! - passes[0].start,
  };
}

async function main() {
  let result: object;
  try {
    const scenario = (await (await fetch("scenario.json")).json()) as Scenario;
    result = scenario.kind === "roll" ? await roll(scenario.roll) : await photos(scenario.paths);
  } catch (error) {
    result = { error: String(error) };
  }
  await base.setTitle(`bench-result ${JSON.stringify(result)}`);
}

void main();
