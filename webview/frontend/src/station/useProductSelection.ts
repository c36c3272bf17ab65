// The product a station screen works on, chosen from its catalogue, with the product's labels and
// counters. The operator's choice is kept by the back end in the data folder ("chosen-product"),
// so the screen opens on it again after a reload or a restart of the program, whichever front
// end made it; a screen on which nothing was chosen opens with none. A reloaded catalogue
// refreshes the product in place. A choice made on another page reaches this one by the
// station's "station-choice" event, so every page shows the product the station records packs
// as. Labels follow the chosen product, and an answer for a product no longer chosen is dropped;
// the counters are the station store's, read from the station; `productDataReady` says they
// have come.

import { useCallback, useEffect, useRef, useState } from 'react';
import { productAfterLoad } from './productChoice';
import { loadProductLabels } from './productLabels';
import { type StationStore, useStationView } from './stationStore';
import { type Invoke, NO_LABELS, type ProductLabels, type StationProduct, ZERO_COUNTERS } from './stationTypes';

/** Where a screen's product list comes from, and the screen whose choice the back end keeps. */
export interface ProductCatalogue {
  channel: string;
  screen: 'weighing' | 'fixed_weight';
}

/** The product last chosen on `screen`, as the back end keeps it; null for none or unknown. */
async function chosenProductId(invoke: Invoke, screen: string, store: StationStore): Promise<number | string | null> {
  try {
    const answer = (await invoke('chosen-product', { screen })) as { product?: unknown; batch?: unknown } | null;
    if (typeof answer?.batch === 'string') store.batchOf(screen, answer.batch);
    const id = answer?.product;
    return typeof id === 'number' || typeof id === 'string' ? id : null;
  } catch (error) {
    console.error('[station] chosen-product failed:', error);
    return null;
  }
}

export function useProductSelection(invoke: Invoke, catalogue: ProductCatalogue | null, store: StationStore) {
  const [products, setProducts] = useState<StationProduct[]>([]);
  const [product, setProductState] = useState<StationProduct | null>(null);
  const [labels, setLabels] = useState<ProductLabels>(NO_LABELS);
  const view = useStationView(store);
  const counters = product ? (view.counters.get(String(product.id)) ?? ZERO_COUNTERS) : ZERO_COUNTERS;
  // The station has this page's newest choice once this settles: a record waits for it, so it is
  // never refused for a product the station has not heard of yet.
  const choiceSent = useRef<Promise<unknown>>(Promise.resolve());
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
      if (!catalogue) return;
      store.choose(catalogue.screen, next ? next.id : null);
      choiceSent.current = invoke('chosen-product', { screen: catalogue.screen, product: next ? next.id : null }).catch((error: unknown) => {
        console.error('[station] chosen-product failed:', error);
      });
    },
    [invoke, catalogue, store],
  );
  const choiceSettled = useCallback(() => choiceSent.current, []);

  /** The batch typed on the screen: kept by the station for every page, and told to them. */
  const setScreenBatch = useCallback(
    (batch: string) => {
      if (!catalogue) return false;
      store.batchOf(catalogue.screen, batch);
      choiceSent.current = invoke('chosen-product', { screen: catalogue.screen, batch }).catch((error: unknown) => {
        console.error('[station] chosen-product failed:', error);
      });
      return true;
    },
    [invoke, catalogue, store],
  );

  const loadProducts = useCallback(async () => {
    if (!catalogue) return;
    try {
      const list = await invoke(catalogue.channel, '');
      if (!Array.isArray(list)) return;
      const rows = list as StationProduct[];
      setProducts(rows);
      // Read each time: the screen's batch is the station's too.
      const chosen = await chosenProductId(invoke, catalogue.screen, store);
      const next = productAfterLoad(rows, productRef.current, productRef.current ? null : chosen);
      if (next) setProductState(next);
    } catch (error) {
      console.error('[station] product list failed:', error);
    }
  }, [invoke, catalogue, store]);

  const loadProductData = useCallback(
    async (target: StationProduct | null) => {
      if (!target) {
        setLabels(NO_LABELS);
        return;
      }
      const [, nextLabels] = await Promise.all([store.readCounters(target.id), loadProductLabels(invoke, target)]);
      if (productRef.current?.id !== target.id) return;
      setLabels(nextLabels);
      setDataOf(target.id);
    },
    [invoke, store],
  );

  // Another page chose: this one shows the station's product (a product not in the list read
  // yet is looked up in a fresh list).
  const stationChoice = catalogue ? view.choices.get(catalogue.screen) : undefined;
  useEffect(() => {
    if (stationChoice === undefined) return;
    const shown = productRef.current;
    if (stationChoice === null) {
      if (shown) setProductState(null);
      return;
    }
    if (shown && String(shown.id) === String(stationChoice)) return;
    const row = products.find((candidate) => String(candidate.id) === String(stationChoice));
    if (row) setProductState(row);
  }, [stationChoice, products]);

  /** Reads labels and counters of the product chosen now, as after a data update. */
  const reloadProductData = useCallback(() => loadProductData(productRef.current), [loadProductData]);

  useEffect(() => {
    void loadProductData(product);
  }, [loadProductData, product]);

  const productDataReady = product !== null && dataOf === product.id;

  /** Reads the station's counters of the product shown now. */
  const readCounters = useCallback(() => store.readCounters(productRef.current?.id), [store]);

  const screenBatch = catalogue ? view.batches.get(catalogue.screen) : undefined;

  return { products, product, setProduct, setProductState, labels, setLabels, counters, readCounters, choiceSettled, screenBatch, setScreenBatch, loadProducts, loadProductData, reloadProductData, productDataReady };
}
