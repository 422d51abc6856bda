// The processed photos, dropped onto a pile. Cards show the cached previews, never the full
// scans; a card whose picture cannot be shown keeps a glyph and its number.
import { useEffect, useState, type CSSProperties } from "react";
import { loadPreviews, THUMBNAIL_PX } from "../../lib/previewsClient";
import { useShell } from "../../ui/ShellContext";
import { STACK_LIMIT, stackCard, stackTransform } from "./photoStack";

export interface PhotoStackProps {
  paths: readonly string[];
  invert: boolean;
}

function PictureGlyph() {
  return (
    <svg className="review-stack-card__glyph" width="48" height="48" viewBox="0 0 48 48" aria-hidden="true">
      <rect x="6" y="8" width="36" height="32" rx="3" fill="none" stroke="#4ade80" strokeWidth="2.5" />
      <circle cx="17" cy="18" r="3.5" fill="#4ade80" />
      <path
        d="M9 36 L20 25 L27 31 L32 26 L40 34"
        fill="none"
        stroke="#4ade80"
        strokeWidth="2.5"
        strokeLinejoin="round"
      />
    </svg>
  );
}

export function PhotoStack({ paths, invert }: PhotoStackProps) {
  const { platform } = useShell();
  const shown = paths.slice(0, STACK_LIMIT);
  const key = shown.join("\n");
  const [urls, setUrls] = useState<Record<string, string | null>>({});
  const [broken, setBroken] = useState<Record<string, boolean>>({});

  useEffect(() => {
    let live = true;
    const list = key ? key.split("\n") : [];
    void loadPreviews(platform, list, THUMBNAIL_PX, (path, entry) => {
      if (live) setUrls((before) => ({ ...before, [path]: entry.url }));
    });
    return () => {
      live = false;
    };
  }, [platform, key]);

  const m = shown.length;
  return (
    <div className="review-photo-stack-wrap">
      <div id="review-photo-stack" className="review-photo-stack">
        {shown.map((path, k) => {
          const card = stackCard(k, m);
          const own = stackTransform(card);
          const style = {
            zIndex: card.zIndex,
            animationDelay: `${card.delay}s`,
            "--review-card-transform": own,
            "--review-card-transform-low": `translateY(10px) ${own}`,
            transform: own,
          } as CSSProperties;
          const url = urls[path];
          return (
            <div key={path} className="review-stack-card" style={style}>
              {url && !broken[path] ? (
                <img
                  className={`review-stack-card__image${invert ? " review-stack-card__image--inverted" : ""}`}
                  src={url}
                  alt={`Photo ${k + 1}`}
                  draggable={false}
                  onError={() => setBroken((before) => ({ ...before, [path]: true }))}
                />
              ) : (
                <div className="review-stack-card__placeholder">
                  <PictureGlyph />
                  <span>Photo {k + 1}</span>
                </div>
              )}
            </div>
          );
        })}
      </div>
      {paths.length > STACK_LIMIT && (
        <div className="review-photo-stack__more">+{paths.length - STACK_LIMIT} more photos</div>
      )}
    </div>
  );
}
