import { act, render, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { EMPTY_USAGE_STORE } from "../../presets/presetSections";
import { ShellContext } from "../../ui/ShellContext";
import { createFakeHost } from "../../testing/fakeHost";
import { quietShell } from "../testShell";
import { FilmStep } from "./FilmStep";

const formatLabels = () =>
  [...document.querySelectorAll("#film-format-grid .film-format-option__label")].map((el) => el.textContent);

describe("the film step's formats", () => {
  it("are there with the step, before the configuration is read, and take the user's own once it is", async () => {
    const fake = createFakeHost();
    const waiting: ((text: string) => void)[] = [];
    fake.handle("load_custom_config", () => new Promise<string>((resolve) => waiting.push(resolve)));
    fake.handle("load_film_presets", () => []);
    fake.handle("get_usage_store", () => EMPTY_USAGE_STORE);
    for (const cmd of ["debug_log", "debug_log_info"]) fake.handle(cmd, () => null);
    render(
      <ShellContext.Provider value={quietShell(fake)}>
        <FilmStep
          photos={["/r/a.jpg"]}
          method="manual"
          initialData={null}
          onBack={vi.fn()}
          onComplete={vi.fn()}
          transitionDirection="forward"
          animateBottomNav={false}
          animateSidebar={false}
        />
      </ShellContext.Provider>,
    );
    expect(formatLabels()).toEqual(["35mm", "Medium Format", "Large Format", "Instant", "APS", "110 Film"]);
    await waitFor(() => expect(waiting).toHaveLength(2));
    expect(formatLabels()).toHaveLength(6);
    await act(async () => {
      const config = {
        customFilmTypes: [],
        customFilmFormats: [{ value: "half_frame", label: "Half Frame", icon: "film.svg" }],
      };
      for (const answer of waiting) answer(JSON.stringify(config));
    });
    await waitFor(() => expect(formatLabels()).toContain("Half Frame"));
  });
});
