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
  const bundled = path.includes("resource") || path.includes("bin");
  return {
    available: true,
    path,
    version,
    bundled,
    system: !bundled,
    auto_installed: path.includes("app_data") || path.includes("AppData"),
  };
}
