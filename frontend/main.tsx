// The page's entry: the text-field guard, the typeface, then App, mounted once into #root.
import { createRoot } from "react-dom/client";
import "./styles/index.css";
import { connectPlatform } from "./bridge";
import { App } from "./app/App";
import { installInputGuard } from "./ui/inputGuard";
import { pageSettings } from "./lib/pageSettings";
import { loadLato } from "./app/webFont";

installInputGuard();
void loadLato(pageSettings.webFontStylesheet);

const root = document.getElementById("root");
if (root) createRoot(root).render(<App platform={connectPlatform()} />);
