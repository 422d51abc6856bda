// The decision list of the conflicts dialog: one entry per conflict, changed entries moved to
// the end in the order they were last changed.
import type { BackupConflict, BackupDecision } from "../../bridge/records";

export type DecisionAction = BackupDecision["action"];

export const conflictKey = (c: Pick<BackupConflict, "kind" | "incoming_index">) => `${c.kind}:${c.incoming_index}`;

export function initialDecisions(conflicts: readonly BackupConflict[]): BackupDecision[] {
  return conflicts.map(({ kind, incoming_index }) => ({ kind, incoming_index, action: "skip" }));
}

export function chooseDecision(
  decisions: readonly BackupDecision[],
  conflict: Pick<BackupConflict, "kind" | "incoming_index">,
  action: DecisionAction,
): BackupDecision[] {
  const key = conflictKey(conflict);
  return [
    ...decisions.filter((d) => conflictKey(d) !== key),
    { kind: conflict.kind, incoming_index: conflict.incoming_index, action },
  ];
}
