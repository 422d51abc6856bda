// URLs of the page's icon files (each built with its content suffix).
import diagnostics from "../assets/icons/diagnostics.svg";
import importData from "../assets/icons/import-data.svg";
import importIcon from "../assets/icons/import.svg";
import importMethod from "../assets/icons/import-method.svg";
import logo from "../assets/icons/grainledger-logo.svg";
import restart from "../assets/icons/restart.svg";
import selectPhotos from "../assets/icons/select-photos.svg";
import settings from "../assets/icons/settings.svg";
import tools from "../assets/icons/tools.svg";
import writeData from "../assets/icons/write-data.svg";

export const icons = {
  diagnostics,
  importData,
  importIcon,
  importMethod,
  logo,
  restart,
  selectPhotos,
  settings,
  tools,
  writeData,
};
