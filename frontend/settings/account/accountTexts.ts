// The account panel's composed texts: how long ago, what a sync did, what a form lacks.
import type { SyncSummary } from "../../bridge/records";
import { plural } from "../../lib/plural";

/** "just now", "5 min ago", "2 h ago" or a local date; "never" without a time. A stored time
 * without "T" ("2025-01-01 10:00:00") is UTC. */
export function formatRelativeTime(text: string | null | undefined, now: number = Date.now(), locale?: string): string {
  if (!text) return "never";
  const iso = text.includes("T") ? text : `${text.replace(" ", "T")}Z`;
  const then = new Date(iso);
  if (Number.isNaN(then.getTime())) return text;
  const seconds = (now - then.getTime()) / 1000;
  if (seconds < 60) return "just now";
  const minutes = Math.round(seconds / 60);
  if (minutes < 60) return `${minutes} min ago`;
  const hours = Math.round(minutes / 60);
  if (hours < 24) return `${hours} h ago`;
  return then.toLocaleDateString(locale, { day: "numeric", month: "short", year: "numeric" });
}

/** The alert after a successful sync. */
export function syncCompleteMessage(
  summary: Pick<SyncSummary, "pulled" | "pushed" | "deleted_locally" | "conflicts">,
): string {
  const pieces: string[] = [];
  if (summary.pulled > 0) pieces.push(`${summary.pulled} received`);
  if (summary.pushed > 0) pieces.push(`${summary.pushed} sent`);
  if (summary.deleted_locally > 0) pieces.push(`${summary.deleted_locally} removed`);
  if (summary.conflicts > 0) pieces.push(`${plural(summary.conflicts, "conflict", "conflicts")} resolved`);
  return pieces.length ? `Sync complete: ${pieces.join(", ")}.` : "Everything is already in sync.";
}

export type SignInMode = "signin" | "register";

export interface SignInFields {
  email: string;
  password: string;
  confirmation: string;
  firstName: string;
}

/** The first thing the form lacks, or null when it may be sent. */
export function signInProblem(mode: SignInMode, fields: SignInFields): string | null {
  if (!fields.email.trim() || !fields.password) return "Enter your email and password.";
  if (mode === "register") {
    if (!fields.firstName.trim()) return "Enter your first name.";
    if (fields.password.length < 8) return "Password must be at least 8 characters.";
    if (fields.password !== fields.confirmation) return "Passwords do not match.";
  }
  return null;
}
