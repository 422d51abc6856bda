// The camera-raw formats that are converted to DNG before they are tagged. DNG itself and
// CRW are tagged as they are.

export const PROPRIETARY_RAW_EXTENSIONS: readonly string[] = [
  "arw", "cr2", "cr3", "nef", "orf", "raf", "rw2", "pef", "srw", "3fr", "ari", "bay", "cap",
  "data", "dcs", "dcr", "drf", "eip", "erf", "fff", "iiq", "k25", "kdc", "mef", "mos", "mrw",
  "nrw", "obm", "ptx", "pxn", "r3d", "raw", "rwl", "rwz", "sr2", "srf", "x3f",
];

const RAW = new Set(PROPRIETARY_RAW_EXTENSIONS);

/** True when the text after the path's last "." names a proprietary raw format. */
export function isProprietaryRaw(path: string): boolean {
  const dot = path.lastIndexOf(".");
  return dot >= 0 && RAW.has(path.slice(dot + 1).toLowerCase());
}
