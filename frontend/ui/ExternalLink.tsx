// A link to a page on the web, opened in the default browser rather than in the window.
import type { ReactNode } from "react";
import { openLink } from "./openLink";
import { useShell } from "./ShellContext";

export function ExternalLink({ url, className, children }: { url: string; className?: string; children: ReactNode }) {
  const { platform } = useShell();
  return (
    <a
      className={className}
      href={url}
      onClick={(event) => {
        event.preventDefault();
        openLink(platform, url);
      }}
    >
      {children}
    </a>
  );
}
