// The rename pattern builder, for the tools view's tab and the wizard's destination step.
export { RodiVudivu, WIZARD_OVERLAY_ROOT, type RodiVudivuProps } from "./RodiVudivu";
