// The screen of the wizard's current step, with the records each step is given and the
// hand-over each one makes.
import { useCallback, useEffect, type Dispatch, type MutableRefObject } from "react";
import { useShell } from "../ui/ShellContext";
import { CameraStep } from "./camera/CameraStep";
import { DestinationStep } from "./destination/DestinationStep";
import { FilmStep } from "./film/FilmStep";
import { LensesStep } from "./lenses/LensesStep";
import { MethodStep } from "./method/MethodStep";
import { PhotoSelectionStep } from "./photos/PhotoSelectionStep";
import type { ScanDates } from "../models/records";
import { ReviewStep } from "./review/ReviewStep";
import { layoutAnimation, type StepKey, type WizardAction, type WizardState } from "./state";
import { WizardPane } from "./WizardPane";

export interface WizardStepsProps {
  state: WizardState;
  dispatch: Dispatch<WizardAction>;
  /** The step shown at the previous rendering. Its owner outlives this component, so a step
   * shown again after the tools view does not play its sidebar and bottom-bar entry again. */
  shownStep: MutableRefObject<StepKey | null>;
}

export function WizardSteps({ state, dispatch, shownStep }: WizardStepsProps) {
  const { log } = useShell();

  // The step shown at the previous rendering decides the layout animations.
  const { animateSidebar, animateBottomNav } = layoutAnimation(state.step, shownStep.current);
  useEffect(() => {
    shownStep.current = state.step;
  });

  const onPhotosSelected = useCallback(
    (photos: string[], scanDates?: ScanDates) => {
      void log.logInfo("Photos", `User selected ${photos.length} photos`);
      if (scanDates) {
        void log.logInfo("Photos", `Collected scan dates for ${Object.keys(scanDates).length} photos`);
      }
      dispatch({ type: "photosSelected", photos, scanDates });
    },
    [dispatch, log],
  );
  const onDroppedFilesConsumed = useCallback(() => dispatch({ type: "droppedFilesConsumed" }), [dispatch]);
  const onBack = useCallback(() => dispatch({ type: "back" }), [dispatch]);
  const transition = { onBack, transitionDirection: state.transitionDirection, animateBottomNav };

  switch (state.step) {
    case "photos":
      return (
        <WizardPane key="photos" direction={state.transitionDirection}>
          <PhotoSelectionStep
            onPhotosSelected={onPhotosSelected}
            droppedFiles={state.droppedFiles}
            droppedOthers={state.droppedOthers}
            onDroppedFilesConsumed={onDroppedFilesConsumed}
          />
        </WizardPane>
      );
    case "method":
      return (
        <WizardPane key="method" direction={state.transitionDirection}>
          <MethodStep
            photoCount={state.photos.length}
            onManual={() => {
              void log.logInfo("Method", "Import method selected: manual");
              dispatch({ type: "methodChosen", method: "manual" });
            }}
            onBack={onBack}
          />
        </WizardPane>
      );
    case "film":
      return (
        <FilmStep
          key="film"
          {...transition}
          animateSidebar={animateSidebar}
          photos={state.photos}
          method={state.method}
          initialData={state.filmData}
          onComplete={(filmData) => dispatch({ type: "filmCompleted", filmData })}
        />
      );
    case "camera":
      return (
        <CameraStep
          key="camera"
          {...transition}
          animateSidebar={animateSidebar}
          photos={state.photos}
          method={state.method}
          initialData={state.cameraData}
          selectedFilmFormat={state.filmData.format}
          onComplete={(cameraData) => dispatch({ type: "cameraCompleted", cameraData })}
        />
      );
    case "lenses":
      return (
        <LensesStep
          key="lenses"
          {...transition}
          photos={state.photos}
          method={state.method}
          filmData={state.filmData}
          cameraData={state.cameraData}
          initialData={state.lensData}
          onComplete={(lensData) => dispatch({ type: "lensesCompleted", lensData })}
        />
      );
    case "destination":
      return (
        <DestinationStep
          key="destination"
          {...transition}
          photos={state.photos}
          filmData={state.filmData}
          cameraData={state.cameraData}
          lensData={state.lensData}
          existingSettings={state.destinationSettings}
          onComplete={(destinationSettings) => dispatch({ type: "destinationCompleted", destinationSettings })}
        />
      );
    case "review":
      return (
        <ReviewStep
          key="review"
          {...transition}
          photos={state.photos}
          scanDates={state.scanDates}
          filmData={state.filmData}
          cameraData={state.cameraData}
          lensData={state.lensData}
          destinationSettings={state.destinationSettings}
          onComplete={() => dispatch({ type: "reviewCompleted" })}
        />
      );
    default: {
      const unknown: never = state;
      return unknown;
    }
  }
}
