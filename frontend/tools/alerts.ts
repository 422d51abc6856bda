// The one alert of the tools view, which the managers and the plug-in panel raise.
export type AlertType = "info" | "success" | "warning" | "error";

export type ShowAlert = (message: string, type?: AlertType) => void;

export const ALERT_TITLES: Readonly<Record<AlertType, string>> = {
  info: "Info",
  success: "Success",
  warning: "Warning",
  error: "Error",
};
