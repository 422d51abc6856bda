// Lato comes from the machine first: the set-up installs it, and the page asks the web-font
// service only where no installed Lato is found, so the window neither waits on the service
// nor looks different offline.

/** Installed Lato faces by weight, under the names fontconfig and other systems give them. */
export const LOCAL_LATO: readonly { weight: string; names: readonly string[] }[] = [
  { weight: "300", names: ["Lato Light", "Lato-Light"] },
  { weight: "400", names: ["Lato Regular", "Lato-Regular", "Lato"] },
  { weight: "700", names: ["Lato Bold", "Lato-Bold"] },
  { weight: "900", names: ["Lato Black", "Lato-Black"] },
];

export type LoadLocalFace = (source: string, weight: string) => Promise<unknown>;

const loadWithFontFace: LoadLocalFace = async (source, weight) => {
  if (typeof FontFace === "undefined") throw new Error("no font loading in this web view");
  return new FontFace("Lato installed", source, { weight }).load();
};

/** True when the regular installed face loads; the other weights follow the same package. */
export async function hasLocalLato(load: LoadLocalFace = loadWithFontFace): Promise<boolean> {
  const regular = LOCAL_LATO.find((face) => face.weight === "400")!;
  try {
    await load(regular.names.map((name) => `local("${name}")`).join(", "), regular.weight);
    return true;
  } catch {
    return false;
  }
}

/** Adds the web-font stylesheet when the machine has no Lato of its own. */
export async function loadLato(
  stylesheet: string,
  doc: Document = document,
  load: LoadLocalFace = loadWithFontFace,
): Promise<"local" | "web"> {
  if (await hasLocalLato(load)) return "local";
  const link = doc.createElement("link");
  link.rel = "stylesheet";
  link.href = stylesheet;
  doc.head.appendChild(link);
  return "web";
}
