// The Camera Settings tab: every film format's frame sizes, built-in and the user's own.
import { errorText } from "../../bridge/platform";
import { removeUserFrameSizeOption } from "../../presets/frameSizeConfig";
import { ConfirmModal } from "../../shell/dialogs/Modal";
import { useShell } from "../../shell/ShellContext";
import { ToolIcons } from "../../tools/toolIcons";
import { useSettings } from "../SettingsContext";
import { useFrameSizeRemoval, type FrameSizeRemoval } from "./cameraViewState";
import { frameSizeBlocks } from "./frameSizeBlocks";
import { FrameSizeBlockView } from "./FrameSizeBlockView";
import "./CameraSettingsTab.css";

export function CameraSettingsTab() {
  const { platform } = useShell();
  const { config, frameSizes, reloadConfig, showAlert } = useSettings();
  const [removal, setRemoval] = useFrameSizeRemoval();
  const blocks = frameSizeBlocks(config.filmFormats, frameSizes);

  const remove = async ({ format, value }: FrameSizeRemoval) => {
    try {
      await removeUserFrameSizeOption(platform, format, value);
      await reloadConfig();
      showAlert("Camera frame size removed successfully!", "success");
    } catch (error) {
      console.error("Failed to remove camera frame size:", errorText(error));
      showAlert("Failed to remove camera frame size.", "error");
    }
  };

  return (
    <div id="settings-camera">
      <div className="settings-tab-header">
        <img src={ToolIcons.cameras} alt="" className="settings-tab-header__icon" />
        <h2 className="settings-tab-header__title">Camera Settings</h2>
      </div>
      <section className="settings-card">
        <h3 className="settings-camera__title">Camera Frame Sizes</h3>
        <h4 className="settings-camera__subtitle">Frame Sizes</h4>
        <p className="settings-card__text settings-camera__caption">
          Frame sizes for each film format are shown below. Add custom frame sizes that will appear alongside the
          defaults in the camera creation wizard.
        </p>
        {blocks.map((block) => (
          <FrameSizeBlockView key={block.format.value} block={block} />
        ))}
      </section>
      <ConfirmModal
        isOpen={removal !== null}
        onClose={() => setRemoval(null)}
        onConfirm={() => {
          if (removal) void remove(removal);
        }}
        title="Remove Frame Size"
        message="Are you sure you want to remove this frame size?"
        confirmText="Remove"
        cancelText="Cancel"
        confirmButtonStyle="danger"
      />
    </div>
  );
}
