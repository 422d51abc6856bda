// The ExifTool status check, loaded on demand by the page's start-up.
import type { Platform } from "../bridge/platform";

export interface ExifToolStatus {
  available: boolean;
  path?: string;
  version?: string;
  bundled: boolean;
  system: boolean;
  auto_installed: boolean;
}

type Invoke = Pick<Platform, "invoke">;

/** The executable's path; may find or install ExifTool first. Failures pass through. */
export function ensureExifToolPath(platform: Invoke): Promise<string> {
  return platform.invoke("ensure_exiftool", {});
}

/** The version text ExifTool prints, or "Unknown" when that cannot be had. */
export async function exiftoolVersion(platform: Invoke): Promise<string> {
  try {
    return await platform.invoke("get_exiftool_version", {});
  } catch {
    return "Unknown";
  }
}

export async function getExifToolStatus(platform: Invoke): Promise<ExifToolStatus> {
  let path: string;
  try {
    path = await ensureExifToolPath(platform);
  } catch {
    return { available: false, bundled: false, system: false, auto_installed: false };
  }
  const version = await exiftoolVersion(platform);
  const kind = exifToolKind(path);
  return {
    available: true,
    path,
    version,
    bundled: kind === "bundled",
    system: kind === "system",
    auto_installed: kind === "auto-installed",
  };
}

/** Where the ExifTool in use was found, read from the places the back end looks: the copy
 * packaged in the program's resources, the copy it installed into its own data folder, or
 * one along PATH. Any other folder named "bin" (/usr/bin) holds the system's own. */
export function exifToolKind(path: string): "bundled" | "auto-installed" | "system" {
  if (path.includes("resource") || path.endsWith("/bin/exiftool-macos")) return "bundled";
  if (path.includes("/com.grainledger.desktop/") || path.includes("app_data") || path.includes("AppData")) {
    return "auto-installed";
  }
  return "system";
}
