// The managers' export and import icons: an arrow out of, or into, an open tray.
const stroke = {
  fill: "none",
  stroke: "#333333",
  strokeWidth: 2,
  strokeLinecap: "round" as const,
  strokeLinejoin: "round" as const,
};

/** The open tray with an arrow: its shaft and its head. */
function TrayArrow({ size, shaft, head }: { size: number; shaft: string; head: string }) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" aria-hidden="true" {...stroke}>
      <path d="M4 14v5a1 1 0 0 0 1 1h14a1 1 0 0 0 1-1v-5" />
      <path d={shaft} />
      <path d={head} />
    </svg>
  );
}

export function ExportIcon({ size = 18 }: { size?: number }) {
  return <TrayArrow size={size} shaft="M12 15V4" head="M7.5 8.5 12 4l4.5 4.5" />;
}

export function ImportIcon({ size = 18 }: { size?: number }) {
  return <TrayArrow size={size} shaft="M12 4v11" head="M7.5 10.5 12 15l4.5-4.5" />;
}
