// What the builder reads whenever its photos change: every photo's file times, and in the
// tools view the metadata of the first three photos for the examples.
import { useEffect, useState } from "react";
import type { FileStats, RenamePhotoMetadata } from "../../bridge/records";
import { useShell } from "../ShellContext";
import type { LiveMetadata } from "../../lib/patterns/exampleNames";

/** A photo's record as the chips read it; a missing focal length or aperture stays missing,
 * as it does in the names the back end gives. */
export function liveRecord(record: RenamePhotoMetadata): LiveMetadata {
  return {
    date: record.date,
    cameraModel: record.camera_model,
    lensName: record.lens_name,
    filmName: record.film_name,
    filmSpeed: record.film_speed,
    focalLength: record.focal_length,
    maxAperture: record.max_aperture,
  };
}

export function usePhotoReads(photos: readonly string[], readLiveMetadata: boolean) {
  const { platform, log } = useShell();
  const [fileStats, setFileStats] = useState<FileStats[]>([]);
  const [liveMetadata, setLiveMetadata] = useState<LiveMetadata[]>([]);

  useEffect(() => {
    if (photos.length === 0) return;
    let current = true;
    void Promise.all(
      photos.map((path) =>
        platform.invoke("get_file_stats", { path }).catch(() => {
          const now = new Date().toISOString();
          return { created: now, modified: now };
        }),
      ),
    ).then((stats) => {
      if (current) setFileStats(stats);
    });
    return () => {
      current = false;
    };
  }, [platform, photos]);

  useEffect(() => {
    if (!readLiveMetadata || photos.length === 0) {
      setLiveMetadata([]);
      return;
    }
    let current = true;
    platform
      .invoke("extract_photo_metadata", { photoPaths: photos.slice(0, 3) })
      .then((records) => {
        if (current) setLiveMetadata(records.map(liveRecord));
      })
      .catch((error: unknown) => {
        log.reportError("RodiVudivu", "Failed to fetch live metadata:", error);
        if (current) setLiveMetadata([]);
      });
    return () => {
      current = false;
    };
  }, [platform, log, photos, readLiveMetadata]);

  return { fileStats, liveMetadata };
}
