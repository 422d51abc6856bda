// The "Films" tab of the tools view: the user's film-stock presets, with an icon of their own
// for films of a custom format.
import { useCallback, useEffect, useMemo, useState } from "react";
import { errorText } from "../../bridge/platform";
import type { FilmPreset } from "../../bridge/records";
import { getCurrentConfig } from "../../presets/configStore";
import { CustomDropdown } from "../../presets/CustomDropdown";
import type { FilmFormatOption, FilmTypeOption } from "../../presets/filmConstants";
import { FILM_ICONS, filmIconAsset } from "../../presets/presetIcons";
import { buildPresetSections } from "../../presets/presetSections";
import { filmSearchFields, matchesPresetSearch } from "../../presets/presetSearch";
import { ScrollableFilters } from "../../presets/ScrollableFilters";
import { filmUsageKey } from "../../presets/usageKeys";
import { useUsageStore } from "../../presets/useUsageStore";
import { ConfirmModal } from "../../shell/dialogs/Modal";
import { usePageEvent } from "../../shell/pageEvents";
import { useShell } from "../../shell/ShellContext";
import type { ShowAlert } from "../../shell/dialogs/alerts";
import { ImportConflictsModal } from "../importConflicts/ImportConflictsModal";
import { FormHeading } from "../managers/FormHeading";
import { IconPicker } from "../managers/IconPicker";
import { ManageHeader } from "../managers/ManageHeader";
import { ManagerHeader } from "../managers/ManagerHeader";
import { orderPresets, toggleValue, type SortMode } from "../managers/presetOrder";
import { PresetCard } from "../managers/PresetCard";
import { SectionedGrid } from "../managers/SectionedGrid";
import { FILM_TRANSFER } from "../managers/transferTexts";
import { useBackupTransfer } from "../managers/useBackupTransfer";
import { useClearOnOutsidePress } from "../managers/useOutsidePress";
import { useVisibleAgain } from "../managers/useVisibleAgain";
import { ToolIcons } from "../toolIcons";
import {
  composedFilmName,
  customFilmIconOf,
  customFilmNameOf,
  DEFAULT_FILM_FORMAT,
  duplicateFilm,
  duplicateFilmMessage,
  EMPTY_FILM_FORM,
  filmFormatCardLabel,
  filmFormatChips,
  filmFormOf,
  filmPresetToSave,
  filmTypeChips,
  isCustomFormat,
  type FilmForm,
} from "./filmManagerRules";
import "../managers/managers.css";
import "./FilmManager.css";

export interface FilmManagerProps {
  onShowAlert: ShowAlert;
  /** True while the panel's tab is shown. */
  isActive?: boolean;
}

const COMPONENT = "FilmManager";
const json = (value: unknown) => JSON.stringify(value);

export function FilmManager({ onShowAlert, isActive = false }: FilmManagerProps) {
  const { platform, log, events } = useShell();
  const info = useCallback((text: string) => void log.debugLogInfo(COMPONENT, text), [log]);
  const { usage, togglePin } = useUsageStore();

  const [presets, setPresets] = useState<FilmPreset[]>([]);
  const [loading, setLoading] = useState(true);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [form, setForm] = useState<FilmForm>(EMPTY_FILM_FORM);
  const [editingId, setEditingId] = useState<string | null>(null);
  const [customName, setCustomName] = useState<string | null>(null);
  const [renaming, setRenaming] = useState(false);
  const [customIcon, setCustomIcon] = useState<string | null>(null);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [search, setSearch] = useState("");
  const [sort, setSort] = useState<SortMode>("name-asc");
  const [formatFilter, setFormatFilter] = useState<ReadonlySet<string>>(new Set());
  const [typeFilter, setTypeFilter] = useState<ReadonlySet<string>>(new Set());
  const [filmFormats, setFilmFormats] = useState<FilmFormatOption[]>([]);
  const [filmTypes, setFilmTypes] = useState<FilmTypeOption[]>([]);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [confirmMessage, setConfirmMessage] = useState("");

  const loadPresets = useCallback(async () => {
    try {
      setPresets(await platform.invoke("load_film_presets", {}));
    } catch (error) {
      console.error("Failed to load film presets:", errorText(error));
    }
  }, [platform]);

  const loadFilmFormats = useCallback(async () => {
    const { filmFormats: formats } = await getCurrentConfig(platform);
    setFilmFormats(formats);
    info(`Loaded ${formats.length} film formats: ${json(formats.map((f) => f.label))}`);
  }, [platform, info]);

  const loadFilmTypes = useCallback(async () => {
    const { filmTypes: types } = await getCurrentConfig(platform);
    setFilmTypes(types);
    info(`Loaded ${types.length} film types: ${json(types.map((t) => t.label))}`);
  }, [platform, info]);

  useEffect(() => {
    void (async () => {
      await loadPresets();
      setLoading(false);
    })();
    void loadFilmFormats();
    void loadFilmTypes();
  }, [loadPresets, loadFilmFormats, loadFilmTypes]);

  // The tab's panel exists only while it is shown; showing it reads the formats once more.
  useEffect(() => {
    if (isActive) void loadFilmFormats();
  }, [isActive, loadFilmFormats]);

  useVisibleAgain(() => void loadFilmFormats());

  usePageEvent("refreshToolsConfig", () => {
    getCurrentConfig(platform).then(
      (config) => {
        setFilmFormats(config.filmFormats);
        setFilmTypes(config.filmTypes);
        events.emit("refreshFilmFormats");
        events.emit("refreshFilmTypes");
      },
      (error) => console.error("Failed to refresh configurations:", error),
    );
  });
  // These events carry no list in this page: the lists are read again.
  usePageEvent("refreshFilmFormats", () => void loadFilmFormats());
  usePageEvent("refreshFilmTypes", () => void loadFilmTypes());

  const clearSelection = useCallback(() => setSelectedId(null), []);
  useClearOnOutsidePress(selectedId !== null, clearSelection);

  const transfer = useBackupTransfer(FILM_TRANSFER, onShowAlert, loadPresets);

  const formatChips = useMemo(() => filmFormatChips(presets, filmFormats), [presets, filmFormats]);
  const typeChips = useMemo(() => filmTypeChips(presets, filmTypes), [presets, filmTypes]);

  const listed = useMemo(() => {
    const query = search.trim() ? search.toLowerCase() : "";
    const kept = presets.filter(
      (p) =>
        (formatFilter.size === 0 || (!!p.format && formatFilter.has(p.format))) &&
        (typeFilter.size === 0 || (!!p.film_stock_type && typeFilter.has(p.film_stock_type))) &&
        (query === "" || matchesPresetSearch(query, filmSearchFields(p))),
    );
    return orderPresets(kept, search, filmSearchFields, sort);
  }, [presets, formatFilter, typeFilter, search, sort]);

  useEffect(() => {
    if (loading) return;
    if (search.trim() === "") {
      info(`No search query - showing all ${presets.length} presets`);
      return;
    }
    info(`Filter result: ${listed.length} of ${presets.length} presets match "${search}"`);
    listed.forEach((p) => info(`Preset "${p.name}" matches filter "${search}"`));
  }, [listed, presets, search, loading, info]);

  const sections = useMemo(() => buildPresetSections(listed, filmUsageKey, usage, "film"), [listed, usage]);

  const composedName = composedFilmName(form);
  const shownName = customName ? customName : composedName;

  const resetForm = () => {
    setForm(EMPTY_FILM_FORM);
    setEditingId(null);
    setCustomName(null);
    setCustomIcon(null);
    setRenaming(false);
  };

  const save = async () => {
    if (!form.manufacturer || !form.film_name || !form.iso) {
      onShowAlert("Please fill in Make, Type, and ISO", "warning");
      return;
    }
    const name = customName ? customName : `${form.manufacturer} ${form.film_name} ${form.iso}`;
    if (!editingId) {
      const existing = duplicateFilm(form, presets);
      if (existing) {
        onShowAlert(duplicateFilmMessage(existing), "warning");
        return;
      }
    }
    const editing = editingId ? (presets.find((p) => p.id === editingId) ?? { id: editingId }) : undefined;
    const preset = filmPresetToSave(form, name, customIcon, editing, filmFormats, new Date());
    try {
      await platform.invoke("save_film_preset", { preset });
      await loadPresets();
      resetForm();
      setSelectedId(null);
    } catch (error) {
      onShowAlert(`Failed to ${editingId ? "update" : "add"} film: ${errorText(error)}`, "error");
    }
  };

  const edit = () => {
    const preset = presets.find((p) => p.id === selectedId);
    if (!preset) return;
    setForm(filmFormOf(preset));
    setEditingId(preset.id);
    setCustomName(customFilmNameOf(preset));
    setCustomIcon(customFilmIconOf(preset));
    setRenaming(false);
    window.scrollTo({ top: 0, behavior: "smooth" });
    document.getElementById("tools-content")?.scrollTo({ top: 0, behavior: "smooth" });
  };

  const askDelete = () => {
    const preset = presets.find((p) => p.id === selectedId);
    if (!preset) return;
    setConfirmMessage(`Delete film "${preset.name}"?`);
    setConfirmOpen(true);
  };

  const confirmDelete = async () => {
    if (!selectedId) return;
    try {
      await platform.invoke("delete_film_preset", { id: selectedId });
      await loadPresets();
      setSelectedId(null);
      onShowAlert("Film deleted successfully", "success");
    } catch (error) {
      onShowAlert(`Failed to delete film: ${errorText(error)}`, "error");
    }
  };

  const chooseFormat = (value: string) => {
    setForm((f) => ({ ...f, format: value }));
    if (!isCustomFormat(value)) setCustomIcon(null);
  };

  const field = (member: "manufacturer" | "film_name" | "iso") => (event: React.ChangeEvent<HTMLInputElement>) =>
    setForm((f) => ({ ...f, [member]: event.target.value }));

  if (loading) return <div className="content-wrapper">Loading films...</div>;

  const custom = isCustomFormat(form.format);
  const builtIn = form.format !== "" && !custom;
  const previewClasses = ["preset-preview-container"];
  if (form.format) previewClasses.push("has-format");
  if (builtIn) previewClasses.push("film-preview");
  if (custom && customIcon) previewClasses.push("has-custom-icon");
  const previewImage = (
    <img
      className="preset-preview-icon"
      src={filmIconAsset(customIcon, form.format || DEFAULT_FILM_FORMAT, filmFormats)}
      alt="Film format preview"
    />
  );

  return (
    <div className="content-wrapper film-manager">
      <ManagerHeader
        icon={ToolIcons.film}
        title="My Films"
        subtitle="Manage your film stock database."
        plural="Films"
        onExport={() => void transfer.exportPresets()}
        onImport={() => void transfer.importPresets()}
      />

      <div className="add-new-section">
        <FormHeading
          shownName={shownName}
          customName={customName}
          composedName={composedName}
          setCustomName={setCustomName}
          renaming={renaming}
          setRenaming={setRenaming}
          heading={editingId ? "Edit film preset" : "Add a new film"}
          editing={Boolean(editingId)}
          onCancelEdit={resetForm}
        />

        <div className="preset-form-grid">
          {custom ? (
            <button
              type="button"
              className={previewClasses.join(" ")}
              title="Click to change icon"
              onClick={() => setPickerOpen(true)}
            >
              {previewImage}
            </button>
          ) : (
            <div
              className={previewClasses.join(" ")}
              title={builtIn ? "Film format icon (automatically determined)" : undefined}
            >
              {previewImage}
            </div>
          )}
          <div className="form-field">
            <div className="form-grid">
              <div>
                <label className="form-label-small" htmlFor="film-manager-manufacturer">
                  Manufacturer
                </label>
                <input
                  id="film-manager-manufacturer"
                  className="form-input"
                  placeholder="e.g., Kodak, Ilford"
                  value={form.manufacturer}
                  onChange={field("manufacturer")}
                />
              </div>
              <div>
                <label className="form-label-small" htmlFor="film-manager-name">
                  Film Name
                </label>
                <input
                  id="film-manager-name"
                  className="form-input"
                  placeholder="e.g., Portra, HP5"
                  value={form.film_name}
                  onChange={field("film_name")}
                />
              </div>
              <div>
                <label className="form-label-small" htmlFor="film-manager-iso">
                  ISO
                </label>
                <input
                  id="film-manager-iso"
                  className="form-input"
                  placeholder="e.g., 400"
                  value={form.iso}
                  onChange={field("iso")}
                />
              </div>
            </div>
          </div>
          <div className="form-field">
            <div className="form-grid">
              <div className="film-manager__dropdown" data-field="film-type">
                <span className="form-label-small">
                  Film Stock Type <span className="optional-text">(Optional)</span>
                </span>
                <CustomDropdown
                  value={form.film_stock_type}
                  onChange={(value) => setForm((f) => ({ ...f, film_stock_type: value }))}
                  options={filmTypes}
                  placeholder="Select Film Type"
                  searchable
                />
              </div>
              <div className="film-manager__dropdown" data-field="format">
                <span className="form-label-small">Format</span>
                <CustomDropdown
                  value={form.format}
                  onChange={chooseFormat}
                  options={filmFormats}
                  placeholder="Select Format"
                  searchable
                />
              </div>
              <div className="film-manager__submit">
                <span className="form-label-small film-manager__invisible" aria-hidden="true">
                  .
                </span>
                <button
                  type="button"
                  className={`btn-add-update${editingId ? " update" : ""}`}
                  onClick={() => void save()}
                >
                  {editingId ? `Update ${shownName ?? "Film"}` : `+ Add ${shownName ?? "Film"}`}
                </button>
              </div>
            </div>
          </div>
        </div>
      </div>

      <div className="manage-section">
        <ManageHeader
          title={`Manage Existing Films (${listed.length})`}
          sort={sort}
          onSort={setSort}
          search={search}
          onSearch={setSearch}
          placeholder="Search films..."
        />
        <div className="manage-controls">
          {(formatChips.length > 0 || typeChips.length > 0) && (
            <ScrollableFilters
              filterGroups={[
                ...(formatChips.length > 0
                  ? [
                      {
                        label: "Format",
                        options: formatChips.map((chip) => ({ ...chip, icon: filmIconAsset(null, chip.value, filmFormats) })),
                        selectedValues: formatFilter,
                        onToggle: (value: string) => setFormatFilter((set) => toggleValue(set, value)),
                        multiSelect: true,
                      },
                    ]
                  : []),
                ...(typeChips.length > 0
                  ? [
                      {
                        label: "Stock Type",
                        options: typeChips,
                        selectedValues: typeFilter,
                        onToggle: (value: string) => setTypeFilter((set) => toggleValue(set, value)),
                        multiSelect: true,
                      },
                    ]
                  : []),
              ]}
              showClearButton={formatFilter.size > 0 || typeFilter.size > 0 || search.trim() !== ""}
              onClearAll={() => {
                setFormatFilter(new Set());
                setTypeFilter(new Set());
                setSearch("");
              }}
            />
          )}
        </div>
        {presets.length === 0 ? (
          <div className="empty-state">No films saved yet. Add one above to get started!</div>
        ) : listed.length === 0 ? (
          <div className="empty-state">No films match your search.</div>
        ) : (
          <SectionedGrid
            sections={sections}
            keyOf={(p) => p.id}
            card={(preset) => (
              <PresetCard
                kind="film"
                usageKey={filmUsageKey(preset)}
                usage={usage}
                onTogglePin={(kind, key) => void togglePin(kind, key)}
                selected={selectedId === preset.id}
                onSelect={() => setSelectedId((id) => (id === preset.id ? null : preset.id))}
                title={preset.name}
                subtitle={filmFormatCardLabel(preset.format, filmFormats)}
                icon={
                  <div className="preset-card-icon">
                    <img
                      className="preset-card-icon-image"
                      src={filmIconAsset(preset.icon, preset.format || DEFAULT_FILM_FORMAT, filmFormats)}
                      alt=""
                    />
                  </div>
                }
                onEdit={edit}
                onDelete={askDelete}
              />
            )}
          />
        )}
      </div>

      {pickerOpen && (
        <IconPicker
          title="Select Film Icon"
          icons={FILM_ICONS}
          onPick={(icon) => {
            setCustomIcon(`films/${icon.name}`);
            setPickerOpen(false);
          }}
          onCancel={() => setPickerOpen(false)}
        />
      )}
      <ConfirmModal
        isOpen={confirmOpen}
        onClose={() => setConfirmOpen(false)}
        onConfirm={() => void confirmDelete()}
        title="Confirm Delete"
        message={confirmMessage}
        confirmButtonStyle="danger"
      />
      <ImportConflictsModal {...transfer.conflicts} />
    </div>
  );
}
