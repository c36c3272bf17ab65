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
// Whether the part of the page a dialog stands in is shown: a dialog of a screen kept behind
// another (a label's outcome told after the operator went on) is not before the operator, and
// holds nothing until its screen is shown again.
const ShownContext = createContext(true);

/** Marks what it holds as shown or kept hidden, for the dialogs within it. */
export function DialogsShown({ shown, children }: { shown: boolean; children: ReactNode }) {
  return <ShownContext.Provider value={shown}>{children}</ShownContext.Provider>;
}

export function OpenDialogsProvider({ children }: { children: ReactNode }) {
  const [dialogs] = useState(() => new OpenDialogs());
  return <OpenDialogsContext.Provider value={dialogs}>{children}</OpenDialogsContext.Provider>;
}

/**
 * Counts the calling component as an open dialog while it is mounted and its part of the page is
 * shown. Registered before the browser paints it and before any passive effect of the page runs,
 * so no effect of the same commit sees the page without it.
 */
export function useDialogRegistration(): void {
  const dialogs = useContext(OpenDialogsContext);
  const shown = useContext(ShownContext);
  useLayoutEffect(() => (shown ? dialogs?.open() : undefined), [dialogs, shown]);
}

const NEVER = () => () => undefined;
const CLOSED = () => false;

/** Whether any dialog is open over the page now; re-renders when that changes. */
export function useDialogOpen(): boolean {
  const dialogs = useContext(OpenDialogsContext);
  return useSyncExternalStore(dialogs?.subscribe ?? NEVER, dialogs?.isOpen ?? CLOSED);
}

/**
 * Whether any dialog is open over the page at the moment it is called. A dialog registers in its
 * commit's layout effects, so a passive effect of that same commit finds it here while the value
 * its render read still says none.
 */
export function useDialogOpenNow(): () => boolean {
  const dialogs = useContext(OpenDialogsContext);
  return dialogs?.isOpen ?? CLOSED;
}

/** The stand-in of a dialog whose code still loads: it holds the page as the dialog will. */
export function DialogPending() {
  useDialogRegistration();
  return null;
}
