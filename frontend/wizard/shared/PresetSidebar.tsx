// The preset sidebar of the film and camera steps: the frame with its search, the filter chips,
// and the saved presets as cards in usage sections (or a line while none is saved).
import type { ReactNode } from "react";
import { FORM_STEP_TEXTS, PRESET_KINDS, type FormStepKind } from "../../presets/presetKinds";
import type { PresetSection } from "../../presets/presetSections";
import { FadingList } from "./FadingList";
import { SectionedCards } from "./SectionedCards";
import { SidebarFrame, type SidebarFrameProps } from "./SidebarFrame";

export interface PresetSidebarProps<T> extends Omit<
  SidebarFrameProps,
  "children" | "icon" | "title" | "searchPlaceholder"
> {
  /** "film" or "camera": the prefix of every id, the word of the empty list's line, and the
   * kind whose drawing and names head the list ("My Films", "Search films..."). */
  prefix: FormStepKind;
  presetCount: number;
  filters: ReactNode;
  measureKey: string;
  sections: readonly PresetSection<T>[];
  /** Shown instead of the cards where none passes the filters; none, an empty grid. */
  noMatchText?: string;
  card: (preset: T) => ReactNode;
}

export function PresetSidebar<T>({
  prefix,
  presetCount,
  filters,
  measureKey,
  sections,
  noMatchText,
  card,
  ...frame
}: PresetSidebarProps<T>) {
  return (
    <SidebarFrame
      {...frame}
      prefix={prefix}
      icon={FORM_STEP_TEXTS[prefix].icon}
      title={`My ${PRESET_KINDS[prefix].plural}`}
      searchPlaceholder={`Search ${PRESET_KINDS[prefix].section}...`}
    >
      {presetCount === 0 ? (
        <p className="wizard-sidebar__empty">{`No ${prefix} presets saved yet`}</p>
      ) : (
        <>
          {filters}
          <FadingList prefix={prefix} measureKey={measureKey}>
            {noMatchText !== undefined ? (
              <div className="wizard-sidebar-empty-box">{noMatchText}</div>
            ) : (
              <SectionedCards gridId={`${prefix}-preset-grid`} sections={sections} card={card} />
            )}
          </FadingList>
        </>
      )}
    </SidebarFrame>
  );
}
