// The short notice in the bottom right corner of the station application.

export type ToastKind = 'success' | 'error' | 'other';
export interface ToastMessage {
  text: string;
  kind: ToastKind;
}

export function Toast({ toast }: { toast: ToastMessage | null }) {
  if (!toast) return null;
  const colour =
    toast.kind === 'success'
      ? 'bg-emerald-600 text-white'
      : toast.kind === 'error'
        ? 'bg-red-600 text-white'
        : 'bg-neutral-800 text-white';
  return (
    <div role="status" className={`fixed right-6 bottom-6 rounded-xl px-5 py-3 font-medium shadow-xl ${colour}`} style={{ zIndex: 200 }}>
      {toast.text}
    </div>
  );
}
