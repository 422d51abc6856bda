// The update banner's download: what it hands the back end from the release it shows.
import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { createFakeHost } from "../testing/fakeHost";
import { quietShell } from "../wizard/testShell";
import { ShellContext } from "../ui/ShellContext";
import type { UpdateCheckResult } from "../bridge/records";
import { UpdateNotice } from "./UpdateNotice";

const OFFER: UpdateCheckResult = {
  success: true,
  update_available: true,
  current_version: "0.1.0",
  channel: "stable",
  latest: {
    version: "0.2.0",
    download_url: "https://example.invalid/GrainLedger-0.2.0.AppImage",
    filename: "GrainLedger-0.2.0.AppImage",
    size: 157_286_400,
    sha256: "ab".repeat(32),
  },
  skipped: false,
  checked_at: "2026-01-01T00:00:00+00:00",
  downloads_url: "",
};

describe("the update banner's download", () => {
  it("hands over the release's address, name, digest and size", async () => {
    const host = createFakeHost();
    const sent: Record<string, unknown>[] = [];
    host.handle("download_update", (args) => {
      sent.push(args);
      return "/home/u/Downloads/GrainLedger-0.2.0.AppImage";
    });
    render(
      <ShellContext.Provider value={quietShell(host)}>
        <UpdateNotice result={OFFER} onDismiss={vi.fn()} onSkip={vi.fn()} />
      </ShellContext.Provider>,
    );
    expect(screen.getByText(/150 MB/)).toBeTruthy();
    await act(async () => {
      fireEvent.click(screen.getByText("Download"));
    });
    await screen.findByText("Open installer");
    expect(sent).toEqual([
      {
        url: "https://example.invalid/GrainLedger-0.2.0.AppImage",
        filename: "GrainLedger-0.2.0.AppImage",
        sha256: "ab".repeat(32),
        size: 157_286_400,
      },
    ]);
  });
});
