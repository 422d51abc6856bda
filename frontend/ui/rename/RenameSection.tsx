// One section of the rename builder: its heading with the "i" tip beside it, then its body.
import type { ReactNode } from "react";
import { InfoTip } from "./InfoTip";

export function RenameSection({ title, tip, children }: { title: string; tip: string; children: ReactNode }) {
  return (
    <div className="rodivudivu-section">
      <h3 className="rodivudivu-heading">
        {title}
        <InfoTip text={tip} />
      </h3>
      {children}
    </div>
  );
}
