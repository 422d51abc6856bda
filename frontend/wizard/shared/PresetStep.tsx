// The frame of the film and camera steps: the step's layout around its form card (headed
// "Film Information", or "Enter Film Details" while no film is saved), the question whether a
// preset saved on Continue should replace the one of its name, and the error a failed action leaves.
import { ErrorAlert, UpdateQuestion } from "./StepDialogs";
import { StepLayout, type StepLayoutProps } from "./StepLayout";
import type { PendingUpdate } from "./usePendingUpdate";

export interface PresetStepProps<P> extends Omit<StepLayoutProps, "title"> {
  /** "Film" or "Camera": the word of the title, the form's heading, the list and the question. */
  noun: string;
  /** Whether any preset of the kind is saved. */
  hasPresets: boolean;
  question: PendingUpdate<P>;
  onConfirmUpdate: () => void;
  /** The error shown; null while none is open. */
  error: string | null;
  onCloseError: () => void;
}

export function PresetStep<P>({
  noun,
  hasPresets,
  question,
  onConfirmUpdate,
  error,
  onCloseError,
  children,
  ...layout
}: PresetStepProps<P>) {
  return (
    <StepLayout {...layout} title={`Select ${noun}`}>
      <div id={`${layout.prefix}-manual-entry-form`} className="wizard-form-card">
        <h3 className="wizard-form-card__heading">
          <img src={layout.headerIcon} alt="" />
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
