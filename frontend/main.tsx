// The page's entry: the text-field guard, the web font, then App, mounted once into #root.
import { createRoot } from "react-dom/client";
import "./styles/index.css";
import { connectPlatform } from "./bridge";
import { App } from "./shell/App";
import { installInputGuard } from "./shell/inputGuard";
import { pageSettings } from "./shell/pageSettings";

installInputGuard();

const font = document.createElement("link");
font.rel = "stylesheet";
font.href = pageSettings.webFontStylesheet;
document.head.appendChild(font);

const root = document.getElementById("root");
if (root) createRoot(root).render(<App platform={connectPlatform()} />);
