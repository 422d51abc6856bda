// The Camera Settings tab: every film format's frame sizes, built-in and the user's own.
import { presetBackend } from "../../presets/backend";
import { removeUserFrameSizeOption } from "../../presets/frameSizeConfig";
import { ConfirmModal } from "../../ui/dialogs/Modal";
import { useShell } from "../../ui/ShellContext";
import { ToolIcons } from "../../ui/toolIcons";
import { useSettings } from "../SettingsContext";
import { CAMERA_SETTINGS, useFrameSizeRemoval, type FrameSizeRemoval } from "./cameraViewState";
import { frameSizeBlocks } from "./frameSizeBlocks";
import { FrameSizeBlockView } from "./FrameSizeBlockView";
import "./CameraSettingsTab.css";
import { TabHeader } from "../shared/TabHeader";

export function CameraSettingsTab() {
  const { platform, log } = useShell();
  const { config, frameSizes, reloadConfig, showAlert } = useSettings();
  const [removal, setRemoval] = useFrameSizeRemoval();
  const blocks = frameSizeBlocks(config.filmFormats, frameSizes);

  const remove = async ({ format, value }: FrameSizeRemoval) => {
    try {
      await removeUserFrameSizeOption(presetBackend(platform, log), format, value);
      await reloadConfig();
      showAlert("Camera frame size removed successfully!", "success");
    } catch (error) {
      log.reportError(CAMERA_SETTINGS, "Failed to remove camera frame size:", error);
      showAlert("Failed to remove camera frame size.", "error");
    }
  };

  return (
    <div id="settings-camera">
      <TabHeader icon={ToolIcons.cameras} title="Camera Settings" />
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
