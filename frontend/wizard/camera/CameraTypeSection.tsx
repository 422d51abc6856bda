// The camera form's type and frame sizes: one camera type, then the sizes it may take (shown
// once a type is chosen).
import { DEFAULT_FILM_FORMATS, defaultFrameSizesFor } from "../../presets/filmConstants";
import { filmIconAsset, GENERIC_FILM_ASSET } from "../../presets/presetIcons";
import { PressedButton } from "../../ui/PressedButton";
import "../shared/choiceTile.css";
import { CAMERA_TYPES } from "./cameraRules";

export interface CameraTypeSectionProps {
  cameraType: string;
  frameSizes: readonly string[];
  onChooseType: (value: string) => void;
  onToggleSize: (value: string) => void;
}

export function CameraTypeSection({ cameraType, frameSizes, onChooseType, onToggleSize }: CameraTypeSectionProps) {
  const sizes = cameraType ? defaultFrameSizesFor(cameraType) : [];
  return (
    <div id="camera-format-compatibility-section">
      <h4 className="camera-section-heading">
        <img src={GENERIC_FILM_ASSET} alt="" />
        Camera Type &amp; Frame Sizes
      </h4>
      <div id="camera-type-selection">
        <span className="form-label-small">Camera Type</span>
        <div id="camera-type-grid">
          {CAMERA_TYPES.map((type) => (
            <PressedButton
              key={type.value}
              className="camera-type-option"
              pressed={cameraType === type.value}
              onClick={() => onChooseType(type.value)}
            >
              <img
                className="camera-type-option__icon"
                src={filmIconAsset(null, type.value, DEFAULT_FILM_FORMATS)}
                alt=""
              />
              <span>{type.label}</span>
            </PressedButton>
          ))}
        </div>
      </div>
      {cameraType !== "" && (
        <div id="camera-frame-size-selection">
          <span className="form-label-small-optional">
            Supported Frame Sizes <span>(Optional)</span>
          </span>
          <div id="camera-frame-size-grid">
            {sizes.map((size) => (
              <PressedButton
                key={size.value}
                className="camera-frame-size-option"
                pressed={frameSizes.includes(size.value)}
                onClick={() => onToggleSize(size.value)}
              >
                {size.label}
              </PressedButton>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
