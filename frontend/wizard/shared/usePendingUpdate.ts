// The preset that Continue found under a name already saved: kept while the step asks whether
// to update it, and taken once the answer is "Update".
import { useState } from "react";

export interface PendingUpdate<P> {
  /** The name asked about; it stays while the question closes. */
  name: string;
  open: boolean;
  ask: (name: string, preset: P) => void;
  close: () => void;
  /** The preset asked about, once: a second answer finds nothing. */
  take: () => P | null;
}

export function usePendingUpdate<P>(): PendingUpdate<P> {
  const [name, setName] = useState("");
  const [preset, setPreset] = useState<P | null>(null);
  const [open, setOpen] = useState(false);
  return {
    name,
    open,
    ask: (nextName, nextPreset) => {
      setName(nextName);
      setPreset(() => nextPreset);
      setOpen(true);
    },
    close: () => setOpen(false),
    take: () => {
      setPreset(null);
      return preset;
    },
  };
}
