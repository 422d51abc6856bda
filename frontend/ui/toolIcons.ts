// Icons and file kinds shared by the tools view and its preset managers.
import editPencil from "../assets/icons/edit-pencil.svg";
import lrcPlugin from "../assets/icons/LrC-Plugin.svg";
import metadataErase from "../assets/icons/metadata-erase.svg";
import rodivudivu from "../assets/icons/rodivudivu.svg";
import trash from "../assets/icons/trash.svg";
import { CAMERA_KIND, FILM_KIND, LENS_KIND } from "../presets/presetKinds";

export const ToolIcons = {
  cameras: CAMERA_KIND.toolIcon,
  film: FILM_KIND.toolIcon,
  lens: LENS_KIND.toolIcon,
  metadataErase,
  rodivudivu,
  lrcPlugin,
  trash,
  editPencil,
} as const;

/** The managers' export and import dialogs filter on these (without the dot). */
export const PRESET_FILE_EXTENSIONS = {
  cameras: CAMERA_KIND.archiveExtension,
  films: FILM_KIND.archiveExtension,
  lenses: LENS_KIND.archiveExtension,
} as const;
