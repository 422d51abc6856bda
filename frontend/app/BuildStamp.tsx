// The version and the build in the window's corner; it also names the version in the title.
import { useEffect, useState } from "react";
import { useShell } from "../ui/ShellContext";
import { getAppVersion } from "../lib/updateClient";
import "./BuildStamp.css";

/** The build this page belongs to, stamped in when the page is built. */
export const BUILD_TEXT = `${__BUILD_DATE__} ${__BUILD_COMMIT__}`;

export function buildStampText(version: string): string {
  return [version ? `v${version}` : "", BUILD_TEXT].filter(Boolean).join(" · ");
}

export function BuildStamp() {
  const { platform } = useShell();
  const [version, setVersion] = useState("");
  useEffect(() => {
    let shown = true;
    getAppVersion(platform).then(
      (answer) => {
        if (!shown) return;
        setVersion(answer);
        // The title only repeats the stamp; a window that keeps its old title loses nothing.
        platform.setTitle(`GrainLedger ${answer}`).catch(() => {});
      },
      // Without a version the stamp shows the build alone.
      () => {},
    );
    return () => {
      shown = false;
    };
  }, [platform]);
  return (
    <div id="build-stamp" className="build-stamp" title="Version · build date · commit">
      {buildStampText(version)}
    </div>
  );
}
