// The icons of the review step.
import cameras from "../../assets/icons/cameras.svg";
import film from "../../assets/icons/film.svg";
import importIcon from "../../assets/icons/import.svg";
import lens from "../../assets/icons/lens.svg";
import newDestination from "../../assets/icons/new-destination.svg";
import openFolder from "../../assets/icons/open-folder.svg";
import rodivudivu from "../../assets/icons/rodivudivu.svg";
import writeData from "../../assets/icons/write-data.svg";

export const reviewIcons = { cameras, film, importIcon, lens, newDestination, openFolder, rodivudivu, writeData };
