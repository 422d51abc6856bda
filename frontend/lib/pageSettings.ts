// Addresses the page uses, kept in one place. The host writes the back end's own settings into
// the page's head (meta tags read once, before anything links out), so an address set for the
// back end holds for the page too; without a tag the built-in address stands.

const DEFAULT_WEBSITE = "https://grainledger.app";
const DEFAULT_WEB_FONT_ORIGIN = "https://fonts.googleapis.com";
const WEB_FONT_PATH = "/css2?family=Lato:wght@300;400;700;900&display=swap";

export interface PageSettings {
  websiteUrl: string;
  webFontStylesheet: string;
}

/** Only https, or http to this machine: what the back end allows for its own services. */
function allowed(url: string): boolean {
  try {
    const parsed = new URL(url);
    if (parsed.protocol === "https:") return true;
    return parsed.protocol === "http:" && /^(127\.\d+\.\d+\.\d+|localhost|\[::1\])$/.test(parsed.hostname);
  } catch {
    return false;
  }
}

/** The settings from a document's meta tags, each falling back to its built-in address. */
export function readPageSettings(doc: Pick<Document, "querySelector"> | null): PageSettings {
  const tag = (name: string, fallback: string) => {
    const value = doc?.querySelector<HTMLMetaElement>(`meta[name="${name}"]`)?.content?.trim() ?? "";
    return value && allowed(value) ? value.replace(/\/+$/, "") : fallback;
  };
  return {
    websiteUrl: tag("grainledger-website-url", DEFAULT_WEBSITE),
    webFontStylesheet: tag("grainledger-web-font-origin", DEFAULT_WEB_FONT_ORIGIN) + WEB_FONT_PATH,
  };
}

export const pageSettings: Readonly<PageSettings> = readPageSettings(typeof document === "undefined" ? null : document);
