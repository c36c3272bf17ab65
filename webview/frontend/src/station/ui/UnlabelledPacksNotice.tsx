// The labels the station owes, packs and boxes, on the working page: listed at once, each with
// its reason, until the operator printed or declined each one. Each time the list is read (the
// page's event stream opened or opened again, the page took the work over, a record or a label's
// fate, the station saying the owed labels changed) the page prints by itself every owed label of
// this run that has no job yet and is not its own print still on its way, as its automatic road
// would have printed it, once per page; the rest stay listed.

import { AlertTriangle } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { desktopBridge } from '../../bridge/pageShell';
import { isObject } from '../../shared/json';
import { boxLabelKey, boxRepeatKey } from '../boxClose';
import { holdText, isHold } from '../labelName';
import { labelTemplateCause, NO_PRINTER_CAUSE, shownLabelReason } from '../labelReason';
import { drawOwedLabel, roleOf } from '../owedDrawing';
import { owedRowWords } from '../owedWords';
import type { LastLabel } from '../stationTypes';
import { isBoxRow, loadUnlabelledPacks, notePackLabelRefusal, OWED_PAGE, printsByItself, type UnlabelledPack, unlabelledHeadingKey, unlabelledReason } from '../unlabelledPacks';
import { packRepeatKey, printerNotSetUpText } from '../stationActions';
import { heldChip } from '../usePrinterState';
import { errorMessage, type Station } from '../useStation';

const keyOf = (row: UnlabelledPack) => row.label_key ?? (isBoxRow(row) ? boxLabelKey(row.id) : `record-pack:${row.id}`);

type Printed = { outcome?: string; reason?: string; refused?: boolean; held?: string };

export function UnlabelledPacksNotice({ s }: { s: Station }) {
  const [packs, setPacks] = useState<UnlabelledPack[]>([]);
  const [busy, setBusy] = useState<string | null>(null);
  // Why a label's last print gave no label (a refused template, a printer that failed): the row
  // stays listed with it until it is printed or removed.
  const [reasons, setReasons] = useState<Record<string, string>>({});
  // The label that may be on paper whose copy the operator is asked about.
  const [asking, setAsking] = useState<string | null>(null);
  // The owed labels this page prints by itself: each once, one after another.
  const printedByItself = useRef(new Set<string>());
  const queue = useRef<Promise<void>>(Promise.resolve());
  const latest = useRef(s);
  latest.current = s;

  // One read at a time: a read asked for while one is on its way is made once that one is in, so
  // a burst of reasons to read costs two reads at most, and no answer older than another is shown.
  const reading = useRef<{ busy: boolean; again: boolean }>({ busy: false, again: false });
  // How many of the newest owed labels are read: a page, and a page more each time the operator
  // asks for the older ones.
  const [limit, setLimit] = useState(OWED_PAGE);
  const [total, setTotal] = useState(0);
  const shownLimit = useRef(limit);
  shownLimit.current = limit;
  const reload = useCallback(() => {
    const state = reading.current;
    if (state.busy) {
      state.again = true;
      return;
    }
    state.busy = true;
    loadUnlabelledPacks(s.invoke, shownLimit.current)
      .then((page) => {
        latest.current.store.listed(page.rows.flatMap((row) => (typeof row.label_job === 'string' ? [row.label_job] : [])));
        setPacks(page.rows);
        setTotal(page.total);
      })
      .catch((error) => console.error('[station] unlabelled packs failed:', error))
      .finally(() => {
        state.busy = false;
        if (!state.again) return;
        state.again = false;
        reload();
      });
  }, [s.invoke]);

  useEffect(reload, [reload, s.unlabelledRevision, limit]);

  // The station tells when the owed labels changed where no record or label job says it; the
  // list is asked again then, and once the page hears the station (what it told before that is
  // in the list by then).
  useEffect(() => desktopBridge()?.on('unlabelled-packs-changed', reload, reload), [reload]);

  const name = (row: UnlabelledPack) => (isBoxRow(row) ? s.t('ws.labelName.box', { num: row.number, product: row.product_name ?? '—' }) : s.t('ws.labelName.pack', { num: row.number, product: row.product_name ?? '—' }));
  const done = (row: UnlabelledPack) => setPacks((list) => list.filter((p) => keyOf(p) !== keyOf(row)));
  // A label that may be on paper is listed as the station's job says it (uncertain, or held by its
  // printer), one truth for the alert and the list: only the cause of one that did not go out is
  // kept here, until a later print of it went out.
  const know = (row: UnlabelledPack, error: string | null) =>
    setReasons((known) => {
      const { [keyOf(row)]: _earlier, ...others } = known;
      return error === null ? others : { ...others, [keyOf(row)]: error };
    });
  const failed = (row: UnlabelledPack, error: string, outcome: 'failed' | 'uncertain' = 'failed') => {
    know(row, outcome === 'failed' ? error : null);
    const shown = shownLabelReason(error, s.t);
    const text = outcome === 'uncertain' ? s.t(isBoxRow(row) ? 'ws.unlabelled.boxUncertainReason' : 'ws.unlabelled.uncertainReason', { num: row.number }) : s.t(isBoxRow(row) ? 'ws.unlabelled.boxPrintFailed' : 'ws.unlabelled.printFailed', { num: row.number, error: shown.text });
    latest.current.setAlert({ subject: name(row), text, cause: shown.cause });
  };

  /**
   * Prints the owed label as the automatic road would have: its printer, its stored values; under
   * `copyKey` a copy of a label that may be on paper.
   */
  const print = async (row: UnlabelledPack, byItself: boolean, copyKey?: string) => {
    const st = latest.current;
    const drawn = await drawOwedLabel(st, row);
    if ('missing' in drawn) {
      // Without the product's label or its printer the label waits on the list, where the
      // operator is told which is missing when printing it; a role with no printer is kept as
      // the label's cause.
      const role = roleOf(row);
      if (byItself) {
        if (drawn.missing === 'printer' && row.label_refusal !== NO_PRINTER_CAUSE[role]) await notePackLabelRefusal(st.invoke, row.id, NO_PRINTER_CAUSE[role], isBoxRow(row) ? 'box' : 'pack');
        return;
      }
      st.setAlert(drawn.missing === 'doc' ? { subject: name(row), text: st.t('ws.noLabel') } : printerNotSetUpText(st, role));
      return;
    }
    const request = copyKey === undefined ? drawn.request : { ...drawn.request, jobIdempotencyKey: copyKey };
    const { product } = drawn;
    const printed: Printed = ((await st.invoke('print-label-outcome', request).catch((error: unknown) => ({ outcome: 'failed', reason: errorMessage(error), refused: false }))) ?? {}) as Printed;
    if (printed.outcome === 'sent') {
      done(row);
      if (isBoxRow(row)) {
        // Повтор repeats this box's label from now on, at the box printer.
        const label: LastLabel = { doc: request.labelDoc as LastLabel['doc'], data: request.data as LastLabel['data'], kind: 'box', boxId: row.id };
        st.setLastLabel(label);
        st.markPrinted(row.number, 'box');
      }
      if (byItself) st.showToast(st.t('ws.unlabelled.printedOwed', { label: name(row) }));
      return;
    }
    // A label another print has on its way is that print's to tell.
    if (byItself && printed.outcome === 'uncertain' && /DURABLE_JOB_IN_PROGRESS/.test(printed.reason ?? '')) return;
    if (printed.outcome === 'uncertain' && isHold(printed.held)) {
      // The printer has it and holds it: it prints once the printer is ready, as the list says
      // too. The pack printer's chip shows the stop, and is asked again until it is ready.
      know(row, null);
      if (!isBoxRow(row)) st.setPrinterStatus(heldChip(printed.held));
      st.setAlert({ subject: name(row), text: st.t('ws.labelHeld', { hold: holdText(printed.held, st.t) }) });
      return;
    }
    const templateId = isBoxRow(row) ? product?.templates_box_label : product?.templates_pack_label;
    const cause = printed.refused ? labelTemplateCause(templateId, product?.name, printed.reason ?? '') : printed.reason || st.t('ws.printerStatus.unreachable');
    failed(row, cause, printed.outcome === 'uncertain' ? 'uncertain' : 'failed');
    // A label that may be on paper is listed as such; one that did not go out keeps its cause,
    // after a restart too.
    if (printed.outcome !== 'uncertain') await notePackLabelRefusal(st.invoke, row.id, cause, isBoxRow(row) ? 'box' : 'pack');
  };

  /** A copy of a label that may be on paper, once the operator said so: its job's bytes again. */
  const printCopy = async (row: UnlabelledPack) => {
    setAsking(null);
    if (!row.label_job) return print(row, false);
    try {
      const reply = await s.invoke('repeat-stored-label', { jobId: row.label_job });
      // Its stored bytes suit no printer now: the copy is drawn anew for the printer of its role.
      if (isObject(reply) && reply.redraw === true) return await print(row, false, isBoxRow(row) ? boxRepeatKey(row.id) : packRepeatKey(row.id));
      done(row);
    } catch (error) {
      failed(row, errorMessage(error));
    }
  };

  // What the working page prints by itself, each time the list was read, once the screen has
  // what a label is drawn from (its printers, containers and numbering).
  const ready = s.ready && s.printerSettings !== null;
  useEffect(() => {
    if (!ready) return;
    const own = latest.current.store.ownPrints;
    for (const row of packs) {
      const key = keyOf(row);
      if (!printsByItself(row, own) || printedByItself.current.has(key)) continue;
      printedByItself.current.add(key);
      queue.current = queue.current.then(async () => {
        // Asked again just before: its own print may have begun since the list was read.
        if (latest.current.store.ownPrints.owns(row)) {
          printedByItself.current.delete(key);
          return;
        }
        setBusy(key);
        try {
          await print(row, true);
        } catch (error) {
          console.error('[station] printing an owed label failed:', error);
        } finally {
          setBusy(null);
          reload();
        }
      });
    }
    // The rows are read once per list; the station's other state is read when each prints.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [packs, ready]);

  if (packs.length === 0) return null;
  const boxes = packs.some(isBoxRow);
  const heading = unlabelledHeadingKey(
    packs.map((row) => unlabelledReason(row, reasons[keyOf(row)]).kind),
    boxes,
  );

  const dismiss = async (row: UnlabelledPack) => {
    try {
      await s.invoke('dismiss-owed-label', { labelKey: keyOf(row) });
      done(row);
    } catch (error) {
      s.setAlert(errorMessage(error));
    }
  };
  const act = (row: UnlabelledPack, action: (row: UnlabelledPack) => Promise<void>) => {
    setBusy(keyOf(row));
    void action(row).finally(() => {
      setBusy(null);
      reload();
    });
  };

  return (
    // A long list scrolls in a part of the screen: the weight below it stays in sight while a
    // pack waits for its label.
    <section data-testid="unlabelled-packs" className="max-h-[35vh] shrink-0 overflow-y-auto rounded-2xl border border-amber-300 bg-amber-50 p-4 short:max-h-[30vh] short:p-3 dark:border-amber-700 dark:bg-amber-950">
      <h2 className="mb-1 flex items-center gap-2 font-semibold text-amber-800 dark:text-amber-200">
        <AlertTriangle size={18} /> {s.t(boxes ? 'ws.unlabelled.titleBoxes' : 'ws.unlabelled.title')}
      </h2>
      <p className="mb-3 text-sm text-amber-800 short:mb-2 short:text-xs dark:text-amber-200">{s.t(heading)}</p>
      <ul className="flex flex-col gap-2 short:gap-1">
        {packs.map((row) => {
          const key = keyOf(row);
          const box = isBoxRow(row);
          const words = owedRowWords(row, { known: reasons[key], heading, asking: asking === key, printerReady: s.printerStatus === 'ready' }, s.t);
          return (
            <li key={key} data-testid="unlabelled-pack" data-kind={box ? 'box' : 'pack'} className="flex flex-wrap items-center gap-3">
              <span className="flex-1 font-mono short:text-sm">
                {box ? s.t('ws.unlabelled.boxClosed', { num: row.number }) : `№${row.number}`} · {row.product_name ?? row.nomenclature_id}
                {box ? ` · ${s.t('ws.unlabelled.boxPacks', { count: Number(row.packs ?? 0) })}` : ''} · {row.weight_netto.toFixed(3)} {s.t('ws.kg')} · {row.created_at ?? ''}
              </span>
              {asking === key ? (
                <>
                  <button type="button" disabled={busy !== null} onClick={() => act(row, printCopy)} className="h-10 !bg-amber-600 px-4 font-semibold text-white short:h-9 disabled:opacity-50">
                    {s.t(words.held !== null && !words.released ? 'ws.reprintHeldConfirm' : 'ws.unlabelled.printCopy')}
                  </button>
                  <button type="button" onClick={() => setAsking(null)} className="h-10 px-4 short:h-9">
                    {s.t('ws.cancel')}
                  </button>
                </>
              ) : (
                <>
                  <button type="button" disabled={busy !== null} onClick={() => (words.uncertain ? setAsking(key) : act(row, (r) => print(r, false)))} className="h-10 !bg-emerald-600 px-4 font-semibold text-white short:h-9 disabled:opacity-50">
                    {s.t('ws.unlabelled.print')}
                  </button>
                  <button type="button" disabled={busy !== null} onClick={() => act(row, dismiss)} className="h-10 px-4 short:h-9 disabled:opacity-50">
                    {s.t('ws.unlabelled.dismiss')}
                  </button>
                </>
              )}
              {words.lines.map((line) => (
                <span key={line.text} data-testid="unlabelled-pack-reason" className="basis-full text-sm text-red-700 dark:text-red-300">
                  {line.text}
                  {line.cause !== undefined && (
                    <span data-testid="unlabelled-pack-cause" className="block text-xs break-words opacity-80">
                      {s.t('ws.errorDetail')}: {line.cause}
                    </span>
                  )}
                </span>
              ))}
            </li>
          );
        })}
      </ul>
      {total > packs.length && (
        // The newest owed labels are shown; the older ones wait below, counted, a page at a time.
        <div data-testid="unlabelled-more" className="mt-3 flex flex-wrap items-center gap-3 short:mt-2">
          <span className="flex-1 text-sm text-amber-800 short:text-xs dark:text-amber-200">{s.t('ws.unlabelled.moreWait', { shown: packs.length, total, more: total - packs.length })}</span>
          <button type="button" onClick={() => setLimit(packs.length + OWED_PAGE)} className="h-10 px-4 short:h-9">
            {s.t('ws.unlabelled.showMore', { count: Math.min(OWED_PAGE, total - packs.length) })}
          </button>
        </div>
      )}
    </section>
  );
}
