// The short notice a page shows after an action: one at a time, a newer one replacing the old
// and restarting its time, and no timer left running once the page is gone.

import { useCallback, useEffect, useRef, useState } from 'react';

export function useToast<T>(holdMs: number): [T | null, (message: T) => void] {
  const [toast, setToast] = useState<T | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const showToast = useCallback(
    (message: T) => {
      setToast(message);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setToast(null), holdMs);
    },
    [holdMs],
  );
  useEffect(() => () => clearTimeout(timer.current), []);
  return [toast, showToast];
}
