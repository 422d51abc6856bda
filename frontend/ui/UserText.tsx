// A user text on screen: isolated from the direction of the texts around it, breaking inside
// a long word rather than widening its box, and without direction controls (see userText.ts).
import { shownText } from "../lib/userText";

export function UserText({ text, className }: { text: string; className?: string }) {
  return <span className={className ? `user-text ${className}` : "user-text"}>{shownText(text)}</span>;
}
