import { describe, expect, it } from "vitest";
import { formatRelativeTime, signInProblem, syncCompleteMessage, type SignInFields } from "./accountTexts";

describe("formatRelativeTime", () => {
  const now = Date.parse("2025-01-01T12:00:00Z");
  it.each([
    [null, "never"],
    ["", "never"],
    ["not a time", "not a time"],
    ["2025-01-01T11:59:30Z", "just now"],
    ["2025-01-01T11:59:01Z", "just now"],
    ["2025-01-01T12:05:00Z", "just now"],
    ["2025-01-01 11:59:00", "1 min ago"],
    ["2025-01-01T11:58:29Z", "2 min ago"],
    ["2025-01-01T11:01:00Z", "59 min ago"],
    ["2025-01-01T10:30:00Z", "2 h ago"],
    ["2025-01-01 10:00:00", "2 h ago"],
    ["2024-12-31T13:00:00Z", "23 h ago"],
    ["2024-12-31T12:30:00Z", "31 Dec 2024"],
    ["2024-12-30T12:00:00Z", "30 Dec 2024"],
  ])("%j reads %j", (text, phrase) => {
    expect(formatRelativeTime(text, now, "en-GB")).toBe(phrase);
  });
});

describe("syncCompleteMessage", () => {
  it.each([
    [{ pulled: 3, pushed: 0, deleted_locally: 0, conflicts: 1 }, "Sync complete: 3 received, 1 conflict resolved."],
    [
      { pulled: 0, pushed: 2, deleted_locally: 1, conflicts: 2 },
      "Sync complete: 2 sent, 1 removed, 2 conflicts resolved.",
    ],
    [{ pulled: 0, pushed: 0, deleted_locally: 0, conflicts: 0 }, "Everything is already in sync."],
  ])("%j", (summary, message) => {
    expect(syncCompleteMessage(summary)).toBe(message);
  });
});

describe("signInProblem", () => {
  const full: SignInFields = {
    email: "ann@example.com",
    password: "secret-pass",
    confirmation: "secret-pass",
    firstName: "Ann",
  };
  it.each<[string, "signin" | "register", Partial<SignInFields>, string | null]>([
    ["complete sign-in", "signin", {}, null],
    ["short password is fine for sign-in", "signin", { password: "abc" }, null],
    ["blank e-mail", "signin", { email: "  " }, "Enter your email and password."],
    ["no password", "register", { password: "" }, "Enter your email and password."],
    [
      "blank first name before a short password",
      "register",
      { firstName: " ", password: "abcde", confirmation: "abcde" },
      "Enter your first name.",
    ],
    [
      "short password",
      "register",
      { password: "abcde", confirmation: "abcde" },
      "Password must be at least 8 characters.",
    ],
    ["mismatch", "register", { confirmation: "other-pass" }, "Passwords do not match."],
    ["complete registration", "register", {}, null],
  ])("%s", (_name, mode, changes, problem) => {
    expect(signInProblem(mode, { ...full, ...changes })).toBe(problem);
  });
});
