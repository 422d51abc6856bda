// The pin drawing of section headers and pin buttons, in the current text colour.
export function PinGlyph({ size }: { size: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 16 16" fill="currentColor" aria-hidden="true" focusable="false">
      <path d="M9.5 1.5 14.5 6.5l-1.2 1.2-.9-.3-2.6 2.6.4 3-1 1L6.4 11.2 3 14.6l-1-1 3.4-3.4L2.6 7.3l1-1 3 .4 2.6-2.6-.3-.9z" />
    </svg>
  );
}
