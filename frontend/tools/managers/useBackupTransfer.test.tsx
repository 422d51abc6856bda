import { act, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import { createPlatform } from "../../bridge/platform";
import type { BackupConflict, BackupPreview } from "../../bridge/records";
import { importSummary } from "../../testing/backupSummary";
import { createDebugLogClient } from "../../lib/debugLogClient";
import { createPageEvents } from "../../ui/pageEvents";
import { ShellContext } from "../../ui/ShellContext";
import { createFakeHost } from "../../testing/fakeHost";
import { LENS_TRANSFER } from "./transferTexts";
import { useBackupTransfer } from "./useBackupTransfer";

const conflict = (kind: BackupConflict["kind"], incoming_index: number): BackupConflict => ({
  kind,
  incoming_index,
  incoming: { lens_name: "In" },
  existing: { lens_name: "Stored" },
});

const SUMMARY = importSummary({ cameras_skipped: 1, lenses_added: 2 });

function setUp(preview: Partial<BackupPreview>, openAnswer: unknown = ["/in/a.gllenses", "/in/b.gllenses"]) {
  const fake = createFakeHost();
  const imports: unknown[] = [];
  fake.handleShell("dialog_open", () => openAnswer);
  fake.handle("preview_backup", () => ({
    conflicts: [],
    invalid: [],
    totals: { cameras: 0, films: 0, lenses: 0 },
    config_present: false,
    ...preview,
  }));
  fake.handle("import_backup_with_decisions", (args) => {
    imports.push(args);
    return SUMMARY;
  });
  const platform = createPlatform(fake.transport);
  const shell = {
    platform,
    log: createDebugLogClient(platform, { log() {}, warn() {}, error() {} }),
    events: createPageEvents((run) => run()),
  };
  const alert = vi.fn();
  const reload = vi.fn(async () => {});
  const wrapper = ({ children }: { children: ReactNode }) => (
    <ShellContext.Provider value={shell}>{children}</ShellContext.Provider>
  );
  const hook = renderHook(() => useBackupTransfer(LENS_TRANSFER, alert, reload), { wrapper });
  return { hook, imports, alert, reload, fake };
}

describe("a manager's import", () => {
  it("runs at once with no decisions when only other kinds conflict, taking the first chosen file", async () => {
    const { hook, imports, alert, reload } = setUp({ conflicts: [conflict("camera", 0)] });
    await act(() => hook.result.current.importPresets());
    expect(hook.result.current.conflicts.isOpen).toBe(false);
    expect(imports).toEqual([{ path: "/in/a.gllenses", decisions: [] }]);
    expect(reload).toHaveBeenCalledOnce();
    expect(alert).toHaveBeenCalledWith("Lens import complete. Added: 2 • Replaced: 0 • Skipped: 0", "success");
  });

  it("waits for the dialog with only its own conflicts, imports its decisions and then forgets the archive", async () => {
    const { hook, imports } = setUp({ conflicts: [conflict("camera", 0), conflict("lens", 1)] });
    await act(() => hook.result.current.importPresets());
    expect(imports).toEqual([]);
    expect(hook.result.current.conflicts.isOpen).toBe(true);
    expect(hook.result.current.conflicts.conflicts.map((c) => c.kind)).toEqual(["lens"]);
    const decisions = [{ kind: "lens" as const, incoming_index: 1, action: "replace" as const }];
    await act(async () => hook.result.current.conflicts.onConfirm(decisions));
    await vi.waitFor(() => expect(imports).toEqual([{ path: "/in/a.gllenses", decisions }]));
    expect(hook.result.current.conflicts.isOpen).toBe(false);
    // With the archive forgotten, a second confirmation only closes.
    await act(async () => hook.result.current.conflicts.onConfirm(decisions));
    expect(imports).toHaveLength(1);
  });

  it.each([[null], [[]]])("does nothing when no file is chosen (%j)", async (answer) => {
    const { hook, imports, alert, fake } = setUp({}, answer);
    await act(() => hook.result.current.importPresets());
    expect(imports).toEqual([]);
    expect(alert).not.toHaveBeenCalled();
    expect(fake.calls()).not.toContain("preview_backup");
  });

  it("a failing preview ends in the import error", async () => {
    const { hook, alert, fake } = setUp({});
    fake.handle("preview_backup", () => {
      throw "Unsupported backup format";
    });
    await act(() => hook.result.current.importPresets());
    expect(alert).toHaveBeenCalledWith("Failed to import lenses: Unsupported backup format", "error");
  });
});
