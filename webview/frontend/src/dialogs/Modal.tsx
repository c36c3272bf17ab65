// The shared modal frame: centred on a dimmed, blurred backdrop; a click on the backdrop calls
// `onBackdrop` (information dialogs close, others pass nothing). Every dialog shown in it counts
// as open over the page while it stands there.

import type { ReactNode } from 'react';
import { useDialogRegistration } from './openDialogs';

export function Modal({
  children,
  onBackdrop,
  layer = 300,
  labelledBy,
  className = '',
}: {
  children: ReactNode;
  onBackdrop?: () => void;
  layer?: number;
  labelledBy?: string;
  className?: string;
}) {
  useDialogRegistration();
  return (
    <div
      className="fixed inset-0 flex items-center justify-center bg-black/50 p-4 backdrop-blur-sm"
      style={{ zIndex: layer }}
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onBackdrop?.();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelledBy}
        className={`animate-dialog-in max-h-full overflow-auto rounded-2xl bg-white text-neutral-900 shadow-2xl dark:bg-neutral-900 dark:text-neutral-100 ${className}`}
      >
        {children}
      </div>
    </div>
  );
}
