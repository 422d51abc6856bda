// The text fields of a preset step's form, drawn from a table: each edits one member of the
// step's record under the step's large labels.
import type { HTMLAttributes } from "react";
import { TextField } from "../../ui/TextField";

export interface StepTextFieldSpec<F extends string> {
  field: F;
  /** The input's id. */
  id: string;
  label: string;
  placeholder: string;
  optional?: boolean;
  inputMode?: HTMLAttributes<HTMLInputElement>["inputMode"];
  /** The id of the field's box, where a style or a test needs it. */
  boxId?: string;
}

export interface StepTextFieldsProps<F extends string> {
  fields: readonly StepTextFieldSpec<F>[];
  values: Readonly<Record<F, string>>;
  onEdit: (field: F, value: string) => void;
  /** Why a field's text cannot be taken, shown at that field. */
  errors?: Readonly<Partial<Record<F, string | null>>>;
}

export function StepTextFields<F extends string>({ fields, values, onEdit, errors }: StepTextFieldsProps<F>) {
  return fields.map(({ field, ...shown }) => (
    <TextField
      key={field}
      {...shown}
      className="form-field"
      labelSize="large"
      type="text"
      value={values[field]}
      error={errors?.[field]}
      onChange={(value) => onEdit(field, value)}
    />
  ));
}
