// Addresses the page uses, kept in one place (the back end's settings hold the same hosts).
export const pageSettings = {
  websiteUrl: "https://grainledger.app",
  webFontStylesheet:
    "https://fonts.googleapis.com/css2?family=Lato:wght@300;400;700;900&display=swap",
} as const;
