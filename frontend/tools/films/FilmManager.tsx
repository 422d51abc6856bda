// The "Films" tab of the tools view: the user's film-stock presets, with an icon of their own
// for films of a custom format.
import { useCallback, useEffect, useMemo, useState } from "react";
import type { FilmPreset } from "../../bridge/records";
import { getCurrentConfig } from "../../presets/configStore";
import { CustomDropdown } from "../../ui/presets/CustomDropdown";
import type { FilmFormatOption, FilmTypeOption } from "../../presets/filmConstants";
import { filmIconAsset } from "../../presets/presetIcons";
import { FILM_KIND } from "../../presets/presetKinds";
import { filmSearchFields } from "../../presets/presetSearch";
import { usePageEvent, useShell } from "../../ui/ShellContext";
import type { ShowAlert } from "../../ui/dialogs/alerts";
import { IconPicker } from "../managers/IconPicker";
import { AddUpdateButton } from "../managers/AddUpdateButton";
import { chipGroups } from "../managers/chipGroups";
import { ManagerDialogs } from "../managers/ManagerDialogs";
import { ManagerForm } from "../managers/ManagerForm";
import { ManageSection } from "../managers/ManageSection";
import { numberRefusal } from "../../lib/numberText";
import { TextField } from "../../ui/TextField";
import { FILM_TRANSFER } from "../managers/transferTexts";
import { usePresetManager, type ChosenChips } from "../managers/usePresetManager";
import { useVisibleAgain } from "../managers/useVisibleAgain";
import {
  composedFilmName,
  customFilmIconOf,
  customFilmNameOf,
  DEFAULT_FILM_FORMAT,
  duplicateFilm,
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
const FORMAT = "Format";
const STOCK_TYPE = "Stock Type";

const TEXT_FIELDS: readonly {
  member: "manufacturer" | "film_name" | "iso";
  id: string;
  label: string;
  placeholder: string;
}[] = [
  {
    member: "manufacturer",
    id: "film-manager-manufacturer",
    label: "Manufacturer",
    placeholder: "e.g., Kodak, Ilford",
  },
  { member: "film_name", id: "film-manager-name", label: "Film Name", placeholder: "e.g., Portra, HP5" },
  { member: "iso", id: "film-manager-iso", label: "ISO", placeholder: "e.g., 400" },
];

const chosenOrAll = (chosen: ReadonlySet<string> | undefined, value: string | null | undefined) =>
  !chosen || chosen.size === 0 || (!!value && chosen.has(value));

const passesFilters = (p: FilmPreset, chosen: ChosenChips) =>
  chosenOrAll(chosen[FORMAT], p.format) && chosenOrAll(chosen[STOCK_TYPE], p.film_stock_type);

export function FilmManager({ onShowAlert, isActive = false }: FilmManagerProps) {
  const { platform, log, events } = useShell();
  const info = useCallback((text: string) => void log.debugLogInfo(COMPONENT, text), [log]);

  const [customIcon, setCustomIcon] = useState<string | null>(null);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [filmFormats, setFilmFormats] = useState<FilmFormatOption[]>([]);
  const [filmTypes, setFilmTypes] = useState<FilmTypeOption[]>([]);

  const manager = usePresetManager({
    traits: FILM_KIND,
    transfer: FILM_TRANSFER,
    component: COMPONENT,
    onShowAlert,
    emptyForm: EMPTY_FILM_FORM,
    searchFields: filmSearchFields,
    filterGroups: [FORMAT, STOCK_TYPE],
    passesFilters,
    onReset: () => setCustomIcon(null),
  });
  const { presets, loading } = manager.library;
  const { form, setForm, customName } = manager;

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
    void loadFilmFormats();
    void loadFilmTypes();
  }, [loadFilmFormats, loadFilmTypes]);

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
      (error) => log.reportError(COMPONENT, "Failed to refresh configurations:", error),
    );
  });
  // These events carry no list in this page: the lists are read again.
  usePageEvent("refreshFilmFormats", () => void loadFilmFormats());
  usePageEvent("refreshFilmTypes", () => void loadFilmTypes());

  const formatChips = useMemo(() => filmFormatChips(presets, filmFormats), [presets, filmFormats]);
  const typeChips = useMemo(() => filmTypeChips(presets, filmTypes), [presets, filmTypes]);

  const composedName = composedFilmName(form);
  const shownName = customName ? customName : composedName;

  // The ISO keeps what was typed; what the rule refuses is said at the field and keeps the
  // preset from being saved.
  const isoRefused = numberRefusal(form.iso, "iso");
  const save = async () => {
    if (!form.manufacturer || !form.film_name || !form.iso) {
      onShowAlert("Please fill in Make, Type, and ISO", "warning");
      return;
    }
    if (isoRefused) return;
    const name = customName ? customName : `${form.manufacturer} ${form.film_name} ${form.iso}`;
    if (manager.repeatsStored(() => duplicateFilm(form, presets))) return;
    await manager.submit(filmPresetToSave(form, name, customIcon, manager.editing, filmFormats, new Date()));
  };

  const edit = () => {
    const preset = manager.selected;
    if (!preset) return;
    setCustomIcon(customFilmIconOf(preset));
    manager.startEdit(preset, filmFormOf(preset), customFilmNameOf(preset));
  };

  const chooseFormat = (value: string) => {
    setForm((f) => ({ ...f, format: value }));
    if (!isCustomFormat(value)) setCustomIcon(null);
  };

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

  const filterGroups = chipGroups(manager, [
    {
      label: FORMAT,
      options: formatChips.map((chip) => ({ ...chip, icon: filmIconAsset(null, chip.value, filmFormats) })),
      multiSelect: true,
    },
    { label: STOCK_TYPE, options: typeChips, multiSelect: true },
  ]);

  return (
    <div className="content-wrapper film-manager">
      <ManagerForm manager={manager} shownName={shownName} composedName={composedName}>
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
              {TEXT_FIELDS.map(({ member, ...shown }) => (
                <TextField
                  key={member}
                  {...shown}
                  value={form[member]}
                  error={member === "iso" ? isoRefused : null}
                  onChange={(value) => setForm((f: FilmForm) => ({ ...f, [member]: value }))}
                />
              ))}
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
                <AddUpdateButton manager={manager} name={shownName} onClick={() => void save()} />
              </div>
            </div>
          </div>
        </div>
      </ManagerForm>

      <ManageSection
        manager={manager}
        filterGroups={filterGroups}
        onEdit={edit}
        face={(preset) => ({
          title: preset.name,
          subtitle: filmFormatCardLabel(preset.format, filmFormats),
          icon: (
            <div className="preset-card-icon">
              <img
                className="preset-card-icon-image"
                src={filmIconAsset(preset.icon, preset.format || DEFAULT_FILM_FORMAT, filmFormats)}
                alt=""
              />
            </div>
          ),
        })}
      />

      {pickerOpen && (
        <IconPicker
          ownIcons={FILM_KIND.ownIcons}
          onPick={(icon) => {
            setCustomIcon(icon.key);
            setPickerOpen(false);
          }}
          onCancel={() => setPickerOpen(false)}
        />
      )}
      <ManagerDialogs manager={manager} />
    </div>
  );
}
