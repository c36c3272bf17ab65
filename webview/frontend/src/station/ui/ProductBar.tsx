// The selected product and the button that opens the product list; a change is refused while
// the open box holds packs; the counters shown are the new product's, as the station keeps them.

import { ChevronDown } from 'lucide-react';
import { lazy, Suspense, useState } from 'react';
import type { StationProduct } from '../stationTypes';
import { DialogPending } from '../../dialogs/openDialogs';
import type { Station } from '../useStation';

const ProductSelectDialog = lazy(() => import('../../dialogs/ProductSelectDialog'));

export function ProductBar({ s }: { s: Station }) {
  const [open, setOpen] = useState(false);
  const choose = () => {
    if (s.counters.unitsInBox > 0) s.setAlert(s.t('ws.closeBoxBeforeChange'));
    else setOpen(true);
  };
  const select = (product: StationProduct) => {
    setOpen(false);
    if (product.id !== s.product?.id) {
      s.setProduct(product);
    }
  };
  return (
    <>
      <button type="button" data-testid="product" onClick={choose} className="flex w-full items-center justify-between gap-3 text-left">
        <span>
          <span className="block text-xl font-semibold">{s.product?.name ?? s.t('ws.selectProduct')}</span>
          {s.product?.article && <span className="text-sm text-neutral-500">{s.product.article}</span>}
        </span>
        <ChevronDown size={22} />
      </button>
      {open && (
        <Suspense fallback={<DialogPending />}>
          <ProductSelectDialog products={s.products} onSelect={select} onClose={() => setOpen(false)} />
        </Suspense>
      )}
    </>
  );
}
