// Thin wrapper the station screens use: the dialog's code loads only when it first opens.

import { lazy, Suspense } from 'react';
import type { DeleteItemsDialogProps } from './DeleteItemsDialog';

const DeleteItemsDialog = lazy(() => import('./DeleteItemsDialog'));

export function DeleteItemsDialogLoader(props: DeleteItemsDialogProps) {
  if (!props.isOpen) return null;
  return (
    <Suspense fallback={null}>
      <DeleteItemsDialog {...props} />
    </Suspense>
  );
}
