// The packs that may have lost their label when the station went down, those whose label the
// page refused to draw and those whose label was not sent (listed from that moment, with the
// stored reason or the failed job's cause), shown until the operator printed or removed each one.

import { AlertTriangle } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { desktopBridge } from '../../bridge/pageShell';
import { labelTemplateCause, shownLabelReason } from '../labelReason';
import { loadProductLabels } from '../productLabels';
import { loadUnlabelledPacks, notePackLabelRefusal, type UnlabelledPack, unlabelledHeadingKey, unlabelledPackPrint, unlabelledReason, unsentReasonKey } from '../unlabelledPacks';
import { errorMessage, type Station } from '../useStation';

export function UnlabelledPacksNotice({ s }: { s: Station }) {
  const [packs, setPacks] = useState<UnlabelledPack[]>([]);
  const [busy, setBusy] = useState<number | null>(null);
  // Why a pack's last print gave no label (a refused template, a printer that failed): the pack
  // stays listed with it until it is printed or removed.
  const [reasons, setReasons] = useState<Record<number, string>>({});

  const reload = useCallback(() => {
    loadUnlabelledPacks(s.invoke)
      .then(setPacks)
      .catch((error) => console.error('[station] unlabelled packs failed:', error));
  }, [s.invoke]);

  useEffect(reload, [reload, s.unlabelledRevision]);

  // The station tells when a page went away before its pack's label was sent, and when a pack's
  // grace for its label ends; the list is asked again then, and once the page hears the station
  // (what it told before that is in the list by then).
  useEffect(() => {
    const timers = new Set<ReturnType<typeof setTimeout>>();
    const off = desktopBridge()?.on(
      'unlabelled-packs-changed',
      (payload) => {
        reload();
        const after = Number((payload as { recheckInMs?: unknown } | null)?.recheckInMs);
        if (!(after > 0)) return;
        const timer = setTimeout(() => {
          timers.delete(timer);
          reload();
        }, after);
        timers.add(timer);
      },
      reload,
    );
    return () => {
      off?.();
      timers.forEach(clearTimeout);
    };
  }, [reload]);

  if (packs.length === 0) return null;
  const shown = new Map(packs.map((pack) => [pack.id, unlabelledReason(pack, reasons[pack.id])]));
  const heading = unlabelledHeadingKey([...shown.values()].map((reason) => reason.kind));
  const done = (pack: UnlabelledPack) => setPacks((list) => list.filter((p) => p.id !== pack.id));
  const failed = (pack: UnlabelledPack, error: string) => {
    setReasons((known) => ({ ...known, [pack.id]: error }));
    const shown = shownLabelReason(error, s.t);
    s.setAlert({ text: s.t('ws.unlabelled.printFailed', { num: pack.number, error: shown.text }), cause: shown.cause });
  };

  const print = async (pack: UnlabelledPack) => {
    const product = s.products.find((p) => Number(p.id) === pack.nomenclature_id) ?? null;
    const labels = product ? await loadProductLabels(s.invoke, product) : null;
    const snapshot = product && labels ? s.snapshot({ product, labels }) : null;
    if (!snapshot || !snapshot.labels.packDoc || !s.packPrinter) {
      failed(pack, s.t('ws.noLabel'));
      return;
    }
    const printed = await s
      .invoke('print-label-outcome', unlabelledPackPrint(snapshot, pack, s.packPrinter))
      .catch((error: unknown) => ({ outcome: 'failed', reason: errorMessage(error), refused: false }));
    if (printed?.outcome === 'sent') {
      done(pack);
      return;
    }
    const cause = printed?.refused
      ? labelTemplateCause(product?.templates_pack_label, product?.name, printed.reason ?? '')
      : printed?.reason || s.t('ws.printerStatus.unreachable');
    failed(pack, cause);
    // A label that may be on paper is the print queue's to ask about; one that did not go out
    // keeps its cause, after a restart too.
    if (printed?.outcome !== 'uncertain') await notePackLabelRefusal(s.invoke, pack.id, cause);
    // The list is asked again: a pack whose label job turned up meanwhile (the other station
    // printed it) is no longer one without a label.
    loadUnlabelledPacks(s.invoke)
      .then(setPacks)
      .catch((error) => console.error('[station] unlabelled packs failed:', error));
  };
  const dismiss = async (pack: UnlabelledPack) => {
    try {
      await s.invoke('dismiss-unlabelled-pack', pack.id);
      done(pack);
    } catch (error) {
      s.setAlert(errorMessage(error));
    }
  };
  const act = (pack: UnlabelledPack, action: (pack: UnlabelledPack) => Promise<void>) => {
    setBusy(pack.id);
    void action(pack).finally(() => setBusy(null));
  };

  return (
    // A long list scrolls in a part of the screen: the weight below it stays in sight while a
    // pack waits for its label.
    <section data-testid="unlabelled-packs" className="max-h-[35vh] shrink-0 overflow-y-auto rounded-2xl border border-amber-300 bg-amber-50 p-4 short:max-h-[30vh] short:p-3 dark:border-amber-700 dark:bg-amber-950">
      <h2 className="mb-1 flex items-center gap-2 font-semibold text-amber-800 dark:text-amber-200">
        <AlertTriangle size={18} /> {s.t('ws.unlabelled.title')}
      </h2>
      <p className="mb-3 text-sm text-amber-800 short:mb-2 short:text-xs dark:text-amber-200">
        {s.t(heading)}
      </p>
      <ul className="flex flex-col gap-2 short:gap-1">
        {packs.map((pack) => {
          const { stored } = shown.get(pack.id)!;
          const reason = stored !== null ? shownLabelReason(stored, s.t) : null;
          const unsent = stored === null ? unsentReasonKey(pack) : null;
          // Beside packs of other reasons, a stopped station's pack says so itself.
          const stopped = stored === null && unsent === null && heading !== 'ws.unlabelled.text';
          return (
          <li key={pack.id} data-testid="unlabelled-pack" className="flex flex-wrap items-center gap-3">
            <span className="flex-1 font-mono short:text-sm">
              №{pack.number} · {pack.product_name ?? pack.nomenclature_id} · {pack.weight_netto.toFixed(3)} {s.t('ws.kg')} · {pack.created_at ?? ''}
            </span>
            <button type="button" disabled={busy !== null} onClick={() => act(pack, print)} className="h-10 !bg-emerald-600 px-4 font-semibold text-white short:h-9 disabled:opacity-50">
              {s.t('ws.unlabelled.print')}
            </button>
            <button type="button" disabled={busy !== null} onClick={() => act(pack, dismiss)} className="h-10 px-4 short:h-9 disabled:opacity-50">
              {s.t('ws.unlabelled.dismiss')}
            </button>
            {stopped && (
              <span data-testid="unlabelled-pack-reason" className="basis-full text-sm text-red-700 dark:text-red-300">
                {s.t('ws.unlabelled.stoppedReason', { num: pack.number })}
              </span>
            )}
            {unsent && (
              <span data-testid="unlabelled-pack-reason" className="basis-full text-sm text-red-700 dark:text-red-300">
                {s.t(unsent, { num: pack.number })}
              </span>
            )}
            {reason && (
              <span data-testid="unlabelled-pack-reason" className="basis-full text-sm text-red-700 dark:text-red-300">
                {s.t('ws.unlabelled.printFailed', { num: pack.number, error: reason.text })}
                {reason.cause !== reason.text && (
                  <span data-testid="unlabelled-pack-cause" className="block text-xs break-words opacity-80">
                    {s.t('ws.errorDetail')}: {reason.cause}
                  </span>
                )}
              </span>
            )}
          </li>
          );
        })}
      </ul>
    </section>
  );
}
