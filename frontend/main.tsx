// The page's entry: the text-field guard, the typeface, then App, mounted once into #root.
import { createRoot } from "react-dom/client";
import "./styles/index.css";
import { connectPlatform } from "./bridge";
import { App } from "./shell/App";
import { installInputGuard } from "./shell/inputGuard";
import { pageSettings } from "./shell/pageSettings";
import { loadLato } from "./shell/webFont";

installInputGuard();
void loadLato(pageSettings.webFontStylesheet);

const root = document.getElementById("root");
if (root) createRoot(root).render(<App platform={connectPlatform()} />);
