// The top of a preset manager: its header with export and import, then the add/edit form
// under its heading ("Add a new camera" or, while a preset is edited, "Edit camera preset").
import type { ReactNode } from "react";
import type { PresetKindTraits } from "../../presets/presetKinds";
import { FormHeading, type FormHeadingProps } from "./FormHeading";
import { ManagerHeader } from "./ManagerHeader";
import type { BackupTransfer } from "./useBackupTransfer";

type ManagedKind = "camera" | "film" | "lens";

export interface ManagerFormProps {
  manager: {
    traits: Pick<PresetKindTraits<ManagedKind>, "toolIcon" | "plural" | "singular" | "managerSubtitle">;
    transfer: BackupTransfer;
    editingId: string | null;
    headingProps: ManagerHeadingShare;
  };
  /** The name over the form, renamed in place; none where the form shows its name itself. */
  shownName?: string | null;
  composedName?: string | null;
  children: ReactNode;
}

type ManagerHeadingShare = Omit<FormHeadingProps, "shownName" | "composedName" | "heading">;

export function ManagerForm({ manager, shownName = null, composedName = null, children }: ManagerFormProps) {
  const kind = manager.traits;
  const noun = kind.singular.toLowerCase();
  return (
    <>
      <ManagerHeader
        kind={kind}
        title={`My ${kind.plural}`}
        subtitle={kind.managerSubtitle}
        transfer={manager.transfer}
      />
      <div className="add-new-section">
        <FormHeading
          {...manager.headingProps}
          shownName={shownName}
          composedName={composedName}
          heading={manager.editingId ? `Edit ${noun} preset` : `Add a new ${noun}`}
        />
        {children}
      </div>
    </>
  );
}
