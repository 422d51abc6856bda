// A small "i" beside a heading whose text shows in a bubble while the pointer is over it.
import { useState } from "react";

export function InfoTip({ text }: { text: string }) {
  const [shown, setShown] = useState(false);
  return (
    <span
      className="rodivudivu-info-tip"
      onMouseEnter={() => setShown(true)}
      onMouseLeave={() => setShown(false)}
      aria-label={text}
    >
      i
      {shown && (
        <span className="rodivudivu-info-bubble" role="tooltip">
          {text}
        </span>
      )}
    </span>
  );
}
