// Thin wrapper the station screens use: the dialog's code loads only when it first opens.

import { lazy, Suspense } from 'react';
import type { DeleteItemsDialogProps } from './DeleteItemsDialog';
import { DialogPending } from './openDialogs';

const DeleteItemsDialog = lazy(() => import('./DeleteItemsDialog'));

export function DeleteItemsDialogLoader(props: DeleteItemsDialogProps) {
  if (!props.isOpen) return null;
  return (
    <Suspense fallback={<DialogPending />}>
      <DeleteItemsDialog {...props} />
    </Suspense>
  );
}
