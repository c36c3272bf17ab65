// The product a station screen works on, chosen from its catalogue, with the product's labels and
// counters. The chosen product is remembered in local storage, so the screen opens on it again;
// a reloaded catalogue refreshes it in place. Labels and counters follow the chosen product, and
// an answer for a product no longer chosen is dropped; `productDataReady` says they have come.

import { useCallback, useEffect, useRef, useState } from 'react';
import { readStorage, writeStorage } from './pageStorage';
import { productAfterLoad } from './productChoice';
import { loadProductLabels, mergeCounters } from './productLabels';
import { type Counters, type Invoke, NO_LABELS, type ProductLabels, type StationProduct, ZERO_COUNTERS } from './stationTypes';

/** Where a screen's product list comes from, and the local-storage key of its last choice. */
export interface ProductCatalogue {
  channel: string;
  storageKey: string;
}

export function useProductSelection(invoke: Invoke, catalogue: ProductCatalogue | null) {
  const [products, setProducts] = useState<StationProduct[]>([]);
  const [product, setProductState] = useState<StationProduct | null>(null);
  const [labels, setLabels] = useState<ProductLabels>(NO_LABELS);
  const [counters, setCounters] = useState<Counters>(ZERO_COUNTERS);
  // The product whose labels and counters the station has answered: until then a pack would be
  // recorded with the last product's label and numbers, and the screen shows neither a missing
  // template nor counters of zero, which it does not know yet.
  const [dataOf, setDataOf] = useState<StationProduct['id'] | null>(null);
  // Answers that arrive later are checked against the product chosen by then.
  const productRef = useRef<StationProduct | null>(null);
  productRef.current = product;

  const setProduct = useCallback(
    (next: StationProduct | null) => {
      setProductState(next);
      if (next && catalogue) writeStorage(catalogue.storageKey, String(next.id));
    },
    [catalogue],
  );

  const loadProducts = useCallback(async () => {
    if (!catalogue) return;
    try {
      const list = await invoke(catalogue.channel, '');
      if (!Array.isArray(list)) return;
      const rows = list as StationProduct[];
      setProducts(rows);
      const choice = productAfterLoad(rows, productRef.current, () => readStorage(catalogue.storageKey));
      if (choice?.remember) setProduct(choice.product);
      else if (choice) setProductState(choice.product);
    } catch (error) {
      console.error('[station] product list failed:', error);
    }
  }, [invoke, catalogue, setProduct]);

  const loadProductData = useCallback(
    async (target: StationProduct | null) => {
      if (!target) {
        setLabels(NO_LABELS);
        return;
      }
      const [answer, nextLabels] = await Promise.all([
        invoke('get-latest-counters', target.id).catch((error) => {
          console.error('[station] get-latest-counters failed:', error);
          return null;
        }),
        loadProductLabels(invoke, target),
      ]);
      if (productRef.current?.id !== target.id) return;
      setCounters((current) => mergeCounters(current, answer));
      setLabels(nextLabels);
      setDataOf(target.id);
    },
    [invoke],
  );

  /** Reads labels and counters of the product chosen now, as after a data update. */
  const reloadProductData = useCallback(() => loadProductData(productRef.current), [loadProductData]);

  useEffect(() => {
    void loadProductData(product);
  }, [loadProductData, product]);

  const productDataReady = product !== null && dataOf === product.id;

  return { products, product, setProduct, setProductState, labels, setLabels, counters, setCounters, loadProducts, loadProductData, reloadProductData, productDataReady };
}
