// The preview inversion preference that the photo and film-strip screens set, followed while
// the step is shown.
import { useEffect, useState } from "react";

export const INVERT_KEY = "filmstrip-invert-previews";

export function useInvertFlag(): boolean {
  const [invert, setInvert] = useState(() => {
    try {
      return window.localStorage.getItem(INVERT_KEY) === "true";
    } catch {
      return false;
    }
  });
  useEffect(() => {
    const read = () => {
      try {
        setInvert(window.localStorage.getItem(INVERT_KEY) === "true");
      } catch {
        // An unreadable preference leaves the value shown.
      }
    };
    read();
    window.addEventListener("storage", read);
    const timer = window.setInterval(read, 500);
    return () => {
      window.removeEventListener("storage", read);
      window.clearInterval(timer);
    };
  }, []);
  return invert;
}
