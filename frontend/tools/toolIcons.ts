// Icons and file kinds shared by the tools view and its preset managers.
import cameras from "../assets/icons/cameras.svg";
import editPencil from "../assets/icons/edit-pencil.svg";
import film from "../assets/icons/film.svg";
import lens from "../assets/icons/lens.svg";
import lrcPlugin from "../assets/icons/LrC-Plugin.svg";
import metadataErase from "../assets/icons/metadata-erase.svg";
import rodivudivu from "../assets/icons/rodivudivu.svg";
import trash from "../assets/icons/trash.svg";

export const ToolIcons = {
  cameras,
  film,
  lens,
  metadataErase,
  rodivudivu,
  lrcPlugin,
  trash,
  editPencil,
} as const;

/** The managers' export and import dialogs filter on these (without the dot). */
export const PRESET_FILE_EXTENSIONS = {
  cameras: "glcameras",
  films: "glfilms",
  lenses: "gllenses",
} as const;
