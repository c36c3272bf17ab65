// Whether an element is at least a given width, followed as it changes. A container query says
// the same in CSS, but the station window's engine (Chromium 102) has none: the layout that
// depends on a row's own width asks this instead, so every engine draws the row alike.

import { type RefObject, useLayoutEffect, useState } from 'react';

/** True once the element's content box is at least `rem` root ems wide. */
export function useWideRow(ref: RefObject<HTMLElement | null>, rem: number): boolean {
  const [wide, setWide] = useState(false);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const observer = new ResizeObserver(([entry]) => {
      const rootEm = parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
      setWide(entry.contentRect.width >= rem * rootEm);
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref, rem]);
  return wide;
}
