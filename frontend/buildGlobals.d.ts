// Stamped into the page by the build (buildInfo.ts).
declare const __BUILD_DATE__: string;
declare const __BUILD_COMMIT__: string;
