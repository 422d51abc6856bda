// Signing in to the account, or creating one. The password lives only in this form and is
// cleared as soon as the form has been sent.
import { useEffect, useRef, useState, type FormEvent } from "react";
import { errorText } from "../../bridge/platform";
import { openLink } from "../../ui/openLink";
import { pageSettings } from "../../lib/pageSettings";
import { useShell } from "../../ui/ShellContext";
import { createAccount, signIn } from "./accountClient";
import { signInProblem, type SignInMode } from "./accountTexts";
import "./SignInForm.css";

export interface SignInFormProps {
  notice: string | null;
  onSignedIn: () => void;
}

export function SignInForm({ notice, onSignedIn }: SignInFormProps) {
  const { platform } = useShell();
  const [mode, setMode] = useState<SignInMode>("signin");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [firstName, setFirstName] = useState("");
  const [lastName, setLastName] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const register = mode === "register";

  // The first field takes the focus without scrolling the settings tab it sits in, so the tab
  // opens at its top.
  const firstField = useRef<HTMLInputElement>(null);
  useEffect(() => {
    firstField.current?.focus({ preventScroll: true });
  }, [register]);

  const switchTo = (next: SignInMode) => {
    setMode(next);
    setError(null);
  };

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (busy) return;
    setError(null);
    const problem = signInProblem(mode, { email, password, confirmation, firstName });
    if (problem) {
      setError(problem);
      return;
    }
    setBusy(true);
    const sent = password;
    setPassword("");
    setConfirmation("");
    try {
      const result = register
        ? await createAccount(platform, email, sent, firstName, lastName)
        : await signIn(platform, email, sent);
      if (result.status === "ok") onSignedIn();
      else setError(result.message || "Sign-in failed. Please try again.");
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="signin-card">
      <div className="signin-header">
        <h3 className="signin-title">{register ? "Create your GrainLedger account" : "Sign in to GrainLedger"}</h3>
      </div>
      {notice && (
        <div className="signin-notice" role="status">
          {notice}
        </div>
      )}
      <form className="signin-form" onSubmit={(event) => void submit(event)} noValidate>
        {register && (
          <div className="signin-row">
            <label className="signin-field">
              <span>First name</span>
              <input
                type="text"
                placeholder="Ansel"
                value={firstName}
                ref={firstField}
                onChange={(e) => setFirstName(e.target.value)}
              />
            </label>
            <label className="signin-field">
              <span>Last name</span>
              <input type="text" placeholder="Adams" value={lastName} onChange={(e) => setLastName(e.target.value)} />
            </label>
          </div>
        )}
        <label className="signin-field">
          <span>Email</span>
          <input
            type="email"
            placeholder="you@example.com"
            value={email}
            ref={register ? undefined : firstField}
            data-autofill="username"
            onChange={(e) => setEmail(e.target.value)}
          />
        </label>
        <label className="signin-field">
          <span>Password</span>
          <input
            type="password"
            placeholder={register ? "At least 8 characters" : "••••••••"}
            value={password}
            data-autofill={register ? "new-password" : "current-password"}
            onChange={(e) => setPassword(e.target.value)}
          />
        </label>
        {register && (
          <label className="signin-field">
            <span>Confirm password</span>
            <input
              type="password"
              value={confirmation}
              data-autofill="new-password"
              onChange={(e) => setConfirmation(e.target.value)}
            />
          </label>
        )}
        {error && (
          <div className="signin-error" role="alert">
            {error}
          </div>
        )}
        <button type="submit" className="signin-btn signin-btn--primary signin-btn--block" disabled={busy}>
          {busy ? (register ? "Creating account…" : "Signing in…") : register ? "Create account" : "Sign in"}
        </button>
        <div className="signin-footer">
          {register ? (
            <>
              <span>Already have an account?</span>
              <button type="button" className="signin-link" onClick={() => switchTo("signin")}>
                Sign in
              </button>
            </>
          ) : (
            <>
              <span>New to GrainLedger?</span>
              <button type="button" className="signin-link" onClick={() => switchTo("register")}>
                Create an account
              </button>
              <span className="signin-dot">·</span>
              <button
                type="button"
                className="signin-link"
                onClick={() => openLink(platform, `${pageSettings.websiteUrl}/signin`)}
              >
                Forgot password?
              </button>
            </>
          )}
        </div>
      </form>
    </div>
  );
}
