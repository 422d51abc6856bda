// The frame of the film and camera steps: the step's layout around its form card (headed
// "Film Information", or "Enter Film Details" while no film is saved), the question whether a
// preset saved on Continue should replace the one of its name, and the error a failed action leaves.
import { FORM_STEP_TEXTS, PRESET_KINDS, type FormStepKind } from "../../presets/presetKinds";
import { ErrorAlert, UpdateQuestion } from "./StepDialogs";
import { StepLayout, type StepLayoutProps } from "./StepLayout";
import type { PendingUpdate } from "./usePendingUpdate";

/** The layout's texts and drawing come from the kind; the rest is the step's own. */
type StepOwnLayoutProps = Omit<
  StepLayoutProps,
  "prefix" | "title" | "headerIcon" | "headerIconAlt" | "subtitle" | "backLabel" | "continueLabel"
>;

export interface PresetStepProps<P> extends StepOwnLayoutProps {
  /** The prefix of every id; its singular ("Film") is the word of the title, the form's
   * heading, the list and the question. */
  kind: FormStepKind;
  /** Whether any preset of the kind is saved. */
  hasPresets: boolean;
  question: PendingUpdate<P>;
  onConfirmUpdate: () => void;
  /** The error shown; null while none is open. */
  error: string | null;
  onCloseError: () => void;
}

export function PresetStep<P>({
  kind,
  hasPresets,
  question,
  onConfirmUpdate,
  error,
  onCloseError,
  children,
  ...layout
}: PresetStepProps<P>) {
  const noun = PRESET_KINDS[kind].singular;
  const texts = FORM_STEP_TEXTS[kind];
  return (
    <StepLayout
      {...layout}
      prefix={kind}
      title={`Select ${noun}`}
      headerIcon={texts.icon}
      headerIconAlt={texts.iconAlt}
      subtitle={texts.subtitle}
      backLabel={texts.backLabel}
      continueLabel={texts.continueLabel}
    >
      <div id={`${kind}-manual-entry-form`} className="wizard-form-card">
        <h3 className="wizard-form-card__heading">
          <img src={texts.icon} alt="" />
          {hasPresets ? `${noun} Information` : `Enter ${noun} Details`}
        </h3>
        {children}
      </div>
      <UpdateQuestion
        isOpen={question.open}
        noun={noun}
        listName={`My ${noun}s`}
        name={question.name}
        onClose={question.close}
        onConfirm={onConfirmUpdate}
      />
      <ErrorAlert message={error} onClose={onCloseError} />
    </StepLayout>
  );
}
