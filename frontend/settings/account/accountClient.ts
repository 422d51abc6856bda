// The account commands as the page calls them.
import type { Platform } from "../../bridge/platform";

export type AccountBackend = Pick<Platform, "invoke">;

export const signIn = (b: AccountBackend, email: string, password: string) =>
  b.invoke("account_login", { email, password });
export const createAccount = (
  b: AccountBackend,
  email: string,
  password: string,
  firstName: string,
  lastName: string,
) => b.invoke("account_register", { email, password, firstName, lastName });
export const checkSession = (b: AccountBackend) => b.invoke("account_session_check", {});
export const signOut = (b: AccountBackend) => b.invoke("account_logout", {});
export const syncNow = (b: AccountBackend) => b.invoke("sync_now", {});
export const syncStatus = (b: AccountBackend) => b.invoke("get_sync_status", {});
