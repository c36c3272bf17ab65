// One press, one road: a button whose road (a print, a box close) still runs takes no second
// press. The running set is read at the press itself, so two taps closer together than a render
// are one press too; the state only greys the buttons.

import { useCallback, useRef, useState } from 'react';

export function useOnePress() {
  const running = useRef(new Set<string>());
  const [shown, setShown] = useState<ReadonlySet<string>>(() => new Set());
  const press = useCallback((road: string, run: () => Promise<unknown>) => {
    if (running.current.has(road)) return;
    running.current.add(road);
    setShown(new Set(running.current));
    void run()
      .catch((error: unknown) => console.error(`[station] ${road} failed:`, error))
      .finally(() => {
        running.current.delete(road);
        setShown(new Set(running.current));
      });
  }, []);
  return { press, busy: (road: string) => shown.has(road) };
}
