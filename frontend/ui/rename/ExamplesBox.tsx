// "Filename Preview Examples": three example names, or one per photo once expanded, each
// part of a name showing where it came from while the pointer is over it.
import { useState } from "react";
import type { ExampleSegment } from "../../lib/patterns/exampleNames";

export interface ExampleRow {
  segments: ExampleSegment[];
  extension: string;
  /** "stale": the last names, shown while the current ones are asked for; "placeholder": no
   * name yet. */
  state?: "stale" | "placeholder";
}

export interface ExamplesBoxProps {
  rows: ExampleRow[];
  photoCount: number;
  expanded: boolean;
  onToggle: () => void;
  /** Said in the box instead of names, when there are none to show. */
  message?: string | null;
}

export function ExamplesBox({ rows, photoCount, expanded, onToggle, message }: ExamplesBoxProps) {
  const [hovered, setHovered] = useState<{ row: number; segment: number } | null>(null);
  return (
    <div id="rodivudivu-examples" className="rodivudivu-examples">
      <div className="rodivudivu-examples-header">
        <span className="rodivudivu-examples-title">Filename Preview Examples:</span>
        {photoCount > 3 && (
          <button type="button" className="rodivudivu-examples-toggle" onClick={onToggle}>
            {expanded ? "Show Less (3)" : `Show All (${photoCount})`}
          </button>
        )}
      </div>
      {message && (
        <p className="rodivudivu-examples-message" role="status">
          {message}
        </p>
      )}
      <div
        className={`rodivudivu-examples-rows${expanded ? " rodivudivu-examples-expanded" : ""}`}
        aria-busy={rows.some((row) => row.state)}
      >
        {rows.map((row, r) => (
          <div
            key={r}
            className={`rodivudivu-example${row.state ? ` rodivudivu-example-${row.state}` : ""}`}
            data-example={r + 1}
          >
            {row.segments.map((segment, s) => {
              const isHovered = hovered?.row === r && hovered.segment === s;
              return (
                <span
                  key={s}
                  className={`rodivudivu-example-segment${segment.isSpace ? " rodivudivu-example-gap" : ""}${isHovered ? " rodivudivu-example-hovered" : ""}`}
                  onMouseEnter={() => segment.title && setHovered({ row: r, segment: s })}
                  onMouseLeave={() => setHovered(null)}
                >
                  {segment.isSpace || segment.text === "" ? " " : segment.text}
                  {isHovered && <span className="rodivudivu-example-bubble">{segment.title}</span>}
                </span>
              );
            })}
            {row.extension && (
              <span
                className={`rodivudivu-example-segment${hovered?.row === r && hovered.segment === -1 ? " rodivudivu-example-hovered" : ""}`}
                onMouseEnter={() => setHovered({ row: r, segment: -1 })}
                onMouseLeave={() => setHovered(null)}
              >
                {row.extension}
                {hovered?.row === r && hovered.segment === -1 && (
                  <span className="rodivudivu-example-bubble">File extension</span>
                )}
              </span>
            )}
          </div>
        ))}
      </div>
    </div>
  );
}
