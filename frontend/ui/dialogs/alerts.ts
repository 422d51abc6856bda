// One alert a view shares among its panels: raised with a message and a type, titled by type.
import { useCallback, useState } from "react";
import type { AlertModalProps } from "./Modal";

export type AlertType = "info" | "success" | "warning" | "error";

export type ShowAlert = (message: string, type?: AlertType) => void;

export const ALERT_TITLES: Readonly<Record<AlertType, string>> = {
  info: "Info",
  success: "Success",
  warning: "Warning",
  error: "Error",
};

interface AlertState {
  open: boolean;
  message: string;
  type: AlertType;
}

const CLOSED: AlertState = { open: false, message: "", type: "info" };

/** The alert's state and `showAlert`; spread `props` into `AlertModal`. Closing empties the
 * message; a second call while open replaces message and type. */
export function useAlert(): { showAlert: ShowAlert; props: AlertModalProps } {
  const [alert, setAlert] = useState<AlertState>(CLOSED);
  const showAlert = useCallback<ShowAlert>((message, type = "info") => setAlert({ open: true, message, type }), []);
  return {
    showAlert,
    props: {
      isOpen: alert.open,
      onClose: () => setAlert(CLOSED),
      title: ALERT_TITLES[alert.type],
      message: alert.message,
      type: alert.type,
    },
  };
}
