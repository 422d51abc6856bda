import { describe, expect, it } from "vitest";
import { commandTimes, photoSplits, straceCalls, summarize } from "./rollSplit";

const W1 = "/roll/.frame 01.jpg.gl-1";
const P1 = "/roll/frame 01.jpg";
const W2 = "/roll/.frame 02.jpg.gl-1";
const P2 = "/roll/frame 02.jpg";

// Two photos written by back-end thread 101, the first ExifTool run cut by other threads'
// lines, a thread started in between, and an ExifTool run (a version check) with no new file.
// The first new file is named by its path; the second, made by the program through the folder's
// descriptor, is known by its rename over the photo.
const TRACE = `
100 10.000000 clone3({flags=CLONE_VM|CLONE_FS|CLONE_FILES|CLONE_SIGHAND|CLONE_THREAD|CLONE_SYSVSEM, exit_signal=0} => {parent_tid=[101]}, 88) = 101 <0.000100>
101 10.100000 clone(child_stack=NULL, flags=CLONE_CHILD_CLEARTID|CLONE_CHILD_SETTID|SIGCHLD <unfinished ...>
150 10.101000 execve("/usr/bin/exiftool", ["exiftool", "-ver"], 0x1 /* 9 vars */) = 0 <0.001000>
101 10.102000 <... clone resumed>, child_tidptr=0x7f) = 150 <0.002000>
150 10.200000 exit_group(0)   = ?
150 10.200100 +++ exited with 0 +++
101 11.000000 clone(child_stack=NULL, flags=CLONE_CHILD_CLEARTID|CLONE_CHILD_SETTID|SIGCHLD <unfinished ...>
200 11.020000 execve("/home/bin/exiftool", ["/home/bin/exiftool", "-config"], 0x1 /* 9 vars */ <unfinished ...>
101 11.021000 <... clone resumed>, child_tidptr=0x7f) = 200 <0.021000>
101 11.021100 wait4(200,  <unfinished ...>
200 11.022000 <... execve resumed>) = 0 <0.002000>
201 11.030000 execve("/usr/bin/ls", ["ls", "/rec"], 0x1 /* 9 vars */) = 0 <0.001000>
201 11.035000 exit_group(0)   = ?
200 11.040000 execve("/usr/bin/exiftool", ["/usr/bin/exiftool", "-config"], 0x1 /* 9 vars */) = 0 <0.001000>
200 11.740000 exit_group(0)   = ?
200 11.740200 +++ exited with 0 +++
101 11.741000 <... wait4 resumed>[{WIFEXITED(s) && WEXITSTATUS(s) == 0}], 0, NULL) = 200 <0.720000>
101 11.742000 fsync(14<${W1}>) = 0 <0.015000>
101 11.758000 rename("${W1}", "${P1}") = 0 <0.005000>
101 11.764000 close(14<${W1}>) = 0 <0.000010>
101 11.765000 close(13<${P1}>(deleted)) = 0 <0.003000>
101 12.000000 vfork( <unfinished ...>
300 12.018000 execve("/home/bin/exiftool", ["/home/bin/exiftool"], 0x1 /* 9 vars */) = 0 <0.001000>
101 12.019000 <... vfork resumed>) = 300 <0.019000>
300 12.030000 execve("/usr/bin/exiftool", ["/usr/bin/exiftool"], 0x1 /* 9 vars */) = 0 <0.001000>
300 12.630000 exit_group(0)   = ?
101 12.631000 fsync(14<${W2}>) = 0 <0.013000>
101 12.645000 renameat2(9</roll>, ".frame 02.jpg.gl-1", 9</roll>, "frame 02.jpg", 0) = 0 <0.004000>
101 12.650000 close(13<${P2}>) = 0 <0.000010>
101 12.651000 close(12<${P2}>(deleted)) = 0 <0.002500>
`;

describe("the split of a photo's time from a strace log", () => {
  it("joins a call cut by another thread's lines at its entry's time", () => {
    const clone = straceCalls(TRACE).find((c) => c.pid === 101 && c.result === "200")!;
    expect(clone).toMatchObject({ name: "clone", at: 11, took: 0.021 });
  });

  it.each([
    { photo: 0, start: 20, recorder: 20, exiftool: 700, sync: 15, rename: 5, close: 3 },
    { photo: 1, start: 18, recorder: 12, exiftool: 600, sync: 13, rename: 4, close: 2.5 },
  ])(
    "photo $photo: start, recording shell, ExifTool, sync, rename and the replaced photo's close",
    ({ photo, ...split }) => {
      const splits = photoSplits(TRACE, [
        { written: W1, photo: P1, throughStreams: false },
        { written: "/roll/.frame 02.jpg.bench-new", photo: P2, throughStreams: true },
      ]);
      expect(splits).toHaveLength(2);
      for (const [key, ms] of Object.entries(split)) {
        expect(splits[photo][key as keyof (typeof splits)[0]]).toBeCloseTo(ms, 6);
      }
    },
  );

  it("leaves out a photo whose new file was never renamed", () => {
    expect(photoSplits(TRACE, [{ written: "/roll/.other", photo: "/roll/other.jpg", throughStreams: true }])).toEqual(
      [],
    );
  });
});

const LOG = `[2025-10-17 10:00:00.000 UTC] [INFO] Starting metadata write for 1 photos
[2025-10-17 10:00:00.700 UTC] [PERF] Photo 1 processed took 699ms
[2025-10-17 10:00:00.701 UTC] [PERF] Total metadata write operation took 701ms
[2025-10-17 10:00:00.720 UTC] [INFO] ReviewStep: BATCH: Processing photo [1]: frame 02.jpg, Date mode: custom_date
[2025-10-17 10:00:00.731 UTC] [INFO] Starting metadata write for 1 photos
[2025-10-17 10:00:01.360 UTC] [PERF] Total metadata write operation took 629ms
[2025-10-17 10:00:01.400 UTC] [INFO] Starting metadata write for 1 photos
[2025-10-17 10:00:02.000 UTC] [PERF] Total metadata write operation took 600ms`;

describe("the back end's commands from its debug log", () => {
  it("gives each command's time and the gaps from an answer to the next command", () => {
    expect(commandTimes(LOG)).toEqual({ commands: [701, 629, 600], between: [30, 40] });
  });

  it("puts the rest of the command beside the parts it can name", () => {
    const summary = summarize(
      [
        { start: 20, recorder: 20, exiftool: 600, sync: 15, rename: 5, close: 4 },
        { start: 20, recorder: 0, exiftool: 500, sync: 15, rename: 5, close: 2 },
      ],
      { commands: [700, 580], between: [35] },
    );
    expect(summary).toMatchObject({
      photos: 2,
      start: 20,
      recorder: 10,
      exiftool: 550,
      close: 3,
      rest: 37,
      between: 35,
    });
  });
});
