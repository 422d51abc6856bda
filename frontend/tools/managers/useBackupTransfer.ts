// Export and import of one kind of preset as a backup archive: the native dialogs, the
// back end's backup commands and, when incoming presets collide with stored ones, the
// conflicts dialog. Every outcome ends in the tools view's alert.
import { useState } from "react";
import { errorText } from "../../bridge/platform";
import type { BackupDecision, BackupPreview } from "../../bridge/records";
import { useShell } from "../../ui/ShellContext";
import type { ShowAlert } from "../../ui/dialogs/alerts";
import {
  chosenPath,
  exportDialog,
  exportedMessage,
  exportOptions,
  fileFilters,
  importAlert,
  previewOfKind,
  type TransferKind,
} from "./transferTexts";

export interface BackupTransfer {
  exportPresets: () => Promise<void>;
  importPresets: () => Promise<void>;
  /** Props of the conflicts dialog. */
  conflicts: {
    isOpen: boolean;
    onClose: () => void;
    conflicts: BackupPreview["conflicts"];
    invalid: BackupPreview["invalid"];
    onConfirm: (decisions: BackupDecision[]) => void;
  };
}

interface Pending {
  path: string;
  preview: BackupPreview;
}

const NO_ITEMS: never[] = [];

export function useBackupTransfer(
  kind: TransferKind,
  onShowAlert: ShowAlert,
  reload: () => Promise<void>,
): BackupTransfer {
  const { platform } = useShell();
  const [pending, setPending] = useState<Pending | null>(null);
  const [open, setOpen] = useState(false);

  const exportPresets = async () => {
    try {
      const path = await platform.dialogs.save(exportDialog(kind));
      if (!path) return;
      const summary = await platform.invoke("export_backup", { path, options: exportOptions(kind) });
      onShowAlert(exportedMessage(kind, summary[kind.section]), "success");
    } catch (error) {
      onShowAlert(`Failed to export ${kind.section}: ${errorText(error)}`, "error");
    }
  };

  const runImport = async (path: string, decisions: BackupDecision[]) => {
    const summary = await platform.invoke("import_backup_with_decisions", { path, decisions });
    await reload();
    const { message, type } = importAlert(kind, summary);
    onShowAlert(message, type);
  };

  const failImport = (error: unknown) => onShowAlert(`Failed to import ${kind.section}: ${errorText(error)}`, "error");

  const importPresets = async () => {
    try {
      const answer = await platform.dialogs.open({ multiple: false, directory: false, filters: fileFilters(kind) });
      const path = chosenPath(answer);
      if (!path) return;
      const preview = previewOfKind(await platform.invoke("preview_backup", { path }), kind.kind);
      if (preview.conflicts.length > 0) {
        setPending({ path, preview });
        setOpen(true);
        return;
      }
      await runImport(path, []);
    } catch (error) {
      failImport(error);
    }
  };

  const onConfirm = (decisions: BackupDecision[]) => {
    setOpen(false);
    if (!pending) return;
    const { path } = pending;
    void runImport(path, decisions)
      .catch(failImport)
      .finally(() => setPending(null));
  };

  return {
    exportPresets,
    importPresets,
    conflicts: {
      isOpen: open,
      onClose: () => setOpen(false),
      conflicts: pending?.preview.conflicts ?? NO_ITEMS,
      invalid: pending?.preview.invalid ?? NO_ITEMS,
      onConfirm,
    },
  };
}
