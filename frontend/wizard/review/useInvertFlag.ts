// The preview inversion preference that the photo and film-strip screens set, followed while
// the step is shown.
import { useEffect, useState } from "react";
import { readInvertPreviews } from "../../lib/invertPreviews";
import { webStorage } from "../../lib/storedFlag";

export function useInvertFlag(): boolean {
  const [invert, setInvert] = useState(() => readInvertPreviews());
  useEffect(() => {
    // An unreadable preference leaves the value shown.
    const read = () => setInvert((shown) => readInvertPreviews(webStorage, shown));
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
