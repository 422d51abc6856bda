// The camera-raw formats that are converted to DNG before they are tagged. DNG itself and
// CRW are tagged as they are.
import { PROPRIETARY_RAW_EXTENSIONS } from "./photoFormats";

export { PROPRIETARY_RAW_EXTENSIONS };

const RAW = new Set(PROPRIETARY_RAW_EXTENSIONS);

/** True when the text after the path's last "." names a proprietary raw format. */
export function isProprietaryRaw(path: string): boolean {
  const dot = path.lastIndexOf(".");
  return dot >= 0 && RAW.has(path.slice(dot + 1).toLowerCase());
}
