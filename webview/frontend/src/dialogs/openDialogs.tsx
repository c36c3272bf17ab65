// Which dialogs stand open over the page, in one place: every dialog registers itself while it is
// shown (the shared modal frame does it, and so does the stand-in of a dialog whose code is still
// loading), so a dialog added later is counted without a word of its own. The station's
// automatic print asks here: nothing is recorded beneath a question the operator is answering.

import { createContext, type ReactNode, useContext, useLayoutEffect, useState, useSyncExternalStore } from 'react';

/** The dialogs open now: a count, and the listeners told when it changes. */
export class OpenDialogs {
  private count = 0;
  private readonly listeners = new Set<() => void>();

  /** A dialog opened: answers the function that closes it (a second call does nothing). */
  open(): () => void {
    this.change(1);
    let closed = false;
    return () => {
      if (closed) return;
      closed = true;
      this.change(-1);
    };
  }

  // Bound, so a page hands them to React as they are and never subscribes anew on a render.
  readonly isOpen = (): boolean => this.count > 0;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private change(by: number): void {
    this.count += by;
    this.listeners.forEach((listener) => listener());
  }
}

const OpenDialogsContext = createContext<OpenDialogs | null>(null);

export function OpenDialogsProvider({ children }: { children: ReactNode }) {
  const [dialogs] = useState(() => new OpenDialogs());
  return <OpenDialogsContext.Provider value={dialogs}>{children}</OpenDialogsContext.Provider>;
}

/**
 * Counts the calling component as an open dialog while it is mounted. Registered before the
 * browser paints it and before any passive effect of the page runs, so no effect of the same
 * commit sees the page without it.
 */
export function useDialogRegistration(): void {
  const dialogs = useContext(OpenDialogsContext);
  useLayoutEffect(() => dialogs?.open(), [dialogs]);
}

const NEVER = () => () => undefined;
const CLOSED = () => false;

/** Whether any dialog is open over the page now; re-renders when that changes. */
export function useDialogOpen(): boolean {
  const dialogs = useContext(OpenDialogsContext);
  return useSyncExternalStore(dialogs?.subscribe ?? NEVER, dialogs?.isOpen ?? CLOSED);
}

/** The stand-in of a dialog whose code still loads: it holds the page as the dialog will. */
export function DialogPending() {
  useDialogRegistration();
  return null;
}
