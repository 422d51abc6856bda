// About: what GrainLedger is, the libraries it stands on, and where to find help.
import { icons } from "../../ui/icons";
import { pageSettings } from "../../lib/pageSettings";
import { ExternalLink } from "../../ui/ExternalLink";
import { APP_VERSION_KEY, useViewState } from "../viewState";
import "./AboutTab.css";

const EXIFTOOL_HOME = "https://exiftool.org";
const LIBRAW_HOME = "https://www.libraw.org";

const FEATURES = [
  "Film stock management and presets",
  "Camera and lens database",
  "Metadata writing with ExifTool",
  "Custom configuration options",
  "Lightroom plugin integration",
  "Cross-platform compatibility",
];

const withoutScheme = (url: string) => url.replace(/^https?:\/\//, "");

function Link({ url, text }: { url: string; text: string }) {
  return (
    <ExternalLink url={url} className="about-link">
      {text}
    </ExternalLink>
  );
}

export function AboutTab() {
  const [version] = useViewState(APP_VERSION_KEY, "");
  const site = pageSettings.websiteUrl;
  return (
    <div id="settings-about" className="about">
      <div className="about-header">
        <img src={icons.logo} alt="GrainLedger" className="about-logo" />
        <h2 className="about-title">About GrainLedger</h2>
      </div>
      <section className="settings-card">
        <h3 className="settings-card__title">Application Information</h3>
        <p className="about-strong">GrainLedger Desktop</p>
        <p className="about-text">Version {version || "…"}</p>
        <p className="about-text">
          A comprehensive tool for managing film photography metadata, helping photographers organize and track their
          film stock, cameras, and lenses with detailed information and preset management.
        </p>
      </section>
      <section className="settings-card about-credits">
        <h3 className="settings-card__title">Third-Party Libraries</h3>
        <div className="about-credit">
          <div className="about-credit__title">ExifTool</div>
          <p>ExifTool is copyright 2003–2026 Phil Harvey. Licensed under the GNU General Public License v3.</p>
          <Link url={EXIFTOOL_HOME} text={new URL(EXIFTOOL_HOME).host} />
        </div>
        <div className="about-credit">
          <div className="about-credit__title">LibRaw</div>
          <p>
            Camera RAW image processing library. Licensed under the GNU Lesser General Public License v2.1 (LGPL-2.1).
          </p>
          <Link url={LIBRAW_HOME} text={withoutScheme(LIBRAW_HOME)} />
        </div>
      </section>
      <section className="settings-card">
        <h3 className="settings-card__title">Features</h3>
        <ul className="about-features">
          {FEATURES.map((feature) => (
            <li key={feature}>{feature}</li>
          ))}
        </ul>
      </section>
      <section className="settings-card about-support">
        <h3 className="settings-card__title">Support &amp; Resources</h3>
        {(
          [
            ["Website:", site],
            ["Documentation:", `${site}/documentation`],
            ["Support:", `${site}/support`],
          ] as const
        ).map(([label, url]) => (
          <p key={label}>
            <strong>{label}</strong> <Link url={url} text={withoutScheme(url)} />
          </p>
        ))}
      </section>
    </div>
  );
}
