// Backup & Restore: the whole library and the custom configuration into one archive, and an
// archive back, with a decision for each preset that meets one already here.
import { errorText } from "../../bridge/platform";
import type { BackupDecision, BackupPreview } from "../../bridge/records";
import { useShell } from "../../ui/ShellContext";
import { ImportConflictsModal } from "../../ui/importConflicts/ImportConflictsModal";
import { useSettings } from "../SettingsContext";
import { useViewState } from "../viewState";
import { backupCreatedMessage, restoreAlert } from "./backupTexts";
import "./BackupRestoreCard.css";

const BACKUP_FILTER = { name: "GrainLedger Backup", extensions: ["glbackup"] };

const SECTIONS = [
  { key: "cameras", label: "Cameras" },
  { key: "films", label: "Films" },
  { key: "lenses", label: "Lenses" },
  { key: "config", label: "Custom Config" },
] as const;

type Section = (typeof SECTIONS)[number]["key"];
const ALL: Record<Section, boolean> = { cameras: true, films: true, lenses: true, config: true };

interface Pending {
  path: string;
  preview: BackupPreview;
}

export function BackupRestoreCard() {
  const { platform } = useShell();
  const { showAlert, reloadConfig } = useSettings();
  // Kept by the view: a restore reloads the configuration, which rebuilds this card.
  const [include, setInclude] = useViewState("backup:include", ALL);
  const [pending, setPending] = useViewState<Pending | null>("backup:pending", null);
  const [dialogOpen, setDialogOpen] = useViewState("backup:dialog-open", false);

  const create = async () => {
    if (!Object.values(include).some(Boolean)) {
      showAlert("Select at least one section to back up.", "warning");
      return;
    }
    try {
      const path = await platform.dialogs.save({
        title: "Create GrainLedger Backup",
        defaultPath: "GrainLedger-Backup.glbackup",
        filters: [BACKUP_FILTER],
      });
      if (!path) return;
      const summary = await platform.invoke("export_backup", {
        path,
        options: {
          kind: "global",
          include_cameras: include.cameras,
          include_films: include.films,
          include_lenses: include.lenses,
          include_config: include.config,
        },
      });
      showAlert(backupCreatedMessage(summary), "success");
    } catch (error) {
      showAlert(`Failed to create backup: ${errorText(error)}`, "error");
    }
  };

  const runImport = async (path: string, decisions: BackupDecision[]) => {
    const summary = await platform.invoke("import_backup_with_decisions", { path, decisions });
    if (summary.config_restored) await reloadConfig();
    const { message, type } = restoreAlert(summary);
    showAlert(message, type);
  };

  const restore = async () => {
    try {
      const answer = await platform.dialogs.open({ multiple: false, directory: false, filters: [BACKUP_FILTER] });
      const path = Array.isArray(answer) ? answer[0] : answer;
      if (!path) return;
      const preview = await platform.invoke("preview_backup", { path });
      if (preview.conflicts.length > 0) {
        setPending({ path, preview });
        setDialogOpen(true);
        return;
      }
      await runImport(path, []);
    } catch (error) {
      showAlert(`Failed to restore backup: ${errorText(error)}`, "error");
    }
  };

  const confirm = async (decisions: BackupDecision[]) => {
    setDialogOpen(false);
    if (!pending) return;
    const { path } = pending;
    try {
      await runImport(path, decisions);
    } catch (error) {
      showAlert(`Failed to restore backup: ${errorText(error)}`, "error");
    } finally {
      setPending(null);
    }
  };

  return (
    <section id="settings-backup" className="settings-card">
      <h3 className="settings-card__title">Backup &amp; Restore</h3>
      <p className="settings-card__text">Create a portable backup of your presets and custom configuration.</p>
      <div className="backup-sections">
        {SECTIONS.map(({ key, label }) => (
          <label key={key} className="backup-section">
            <input
              type="checkbox"
              checked={include[key]}
              onChange={(event) => setInclude((now) => ({ ...now, [key]: event.target.checked }))}
            />
            {label}
          </label>
        ))}
      </div>
      <div className="backup-buttons">
        <button type="button" className="backup-create" onClick={() => void create()}>
          Create Backup
        </button>
        <button type="button" className="backup-restore" onClick={() => void restore()}>
          Restore Backup
        </button>
      </div>
      <ImportConflictsModal
        isOpen={dialogOpen}
        onClose={() => setDialogOpen(false)}
        conflicts={pending?.preview.conflicts ?? NO_CONFLICTS}
        invalid={pending?.preview.invalid ?? NO_INVALID}
        onConfirm={(decisions) => void confirm(decisions)}
      />
    </section>
  );
}

// Stable empty lists: a new list would make the dialog start its decisions again.
const NO_CONFLICTS: BackupPreview["conflicts"] = [];
const NO_INVALID: BackupPreview["invalid"] = [];
