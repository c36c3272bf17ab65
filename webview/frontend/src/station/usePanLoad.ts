// The station's pan as a screen follows it: asked once the screen hears the pan's events (so no
// change falls between the answer and the first event), asked again when the screen is shown
// again or a record was answered, and followed by its "pan-load" events. An answer is taken only
// when no event came after it was asked, for that event is as new as the answer or newer; an
// answer that says what the screen knows already keeps the screen's own object, so the
// automatic print, which tries each answer of the pan once, does not take it for a new one. The
// reading in the answer is not kept up to date by this: the screen's own reading is newer. The
// items the pan saw leave unlabelled come with every answer and are kept apart, so a notice
// coming or going is no new answer for the automatic print. While the page's event stream is
// lost the pan may change unheard: its answer is dropped (`streamLost`), and no answer asked
// before is taken, so once the stream is back nothing is decided on a load the page saw before.
// The reading the pan's latest word was given on is kept apart (`panKg`): the pan hears each
// reading before the page does, so an answer may come while the page still shows the reading
// before it, and nothing is recorded by itself until the two agree.

import { useCallback, useRef, useState } from 'react';
import type { DesktopBridge } from '../bridge/bridge';
import { type PanLift, type PanLoad, panLiftsOf, parsePanLoad } from './panLoad';
import type { Invoke } from './stationTypes';

function samePan(a: PanLoad | null, b: PanLoad): boolean {
  return (
    a !== null &&
    a.loaded === b.loaded &&
    // Another load is another answer, whatever it has in common with the one before.
    a.ticket === b.ticket &&
    a.seenEmpty === b.seenEmpty &&
    a.beforeStart === b.beforeStart &&
    a.mayRecordByItself === b.mayRecordByItself &&
    a.pack?.packId === b.pack?.packId &&
    a.pack?.number === b.pack?.number &&
    a.pack?.grossKg === b.pack?.grossKg &&
    a.foundAt === b.foundAt &&
    a.likely === b.likely &&
    // A load that became an item (one laid onto a pan that crept) is a new answer to try.
    a.noItem === b.noItem &&
    a.itemFloorKg === b.itemFloorKg &&
    // The reading alone moving (a drift, a tray filled) is the same answer: the automatic print
    // tries each answer once, and a new reading is no new answer.
    (a.nowKg === null) === (b.nowKg === null)
  );
}

function sameLifts(a: PanLift[], b: PanLift[]): boolean {
  return a.length === b.length && a.every((lift, i) => lift.id === b[i].id && lift.kg === b[i].kg);
}

export function usePanLoad(invoke: Invoke) {
  const [pan, setPan] = useState<PanLoad | null>(null);
  const [lifted, setLifted] = useState<PanLift[]>([]);
  const [panKg, setPanKg] = useState<number | null>(null);
  const eventsHeard = useRef(0);
  const questionsAsked = useRef(0);

  const take = useCallback((value: unknown) => {
    const next = parsePanLoad(value);
    if (!next) return;
    setPan((current) => (samePan(current, next) ? current : next));
    setPanKg(next.nowKg);
    const lifts = panLiftsOf(value);
    setLifted((current) => (sameLifts(current, lifts) ? current : lifts));
  }, []);

  const queryPan = useCallback((): Promise<void> => {
    const question = ++questionsAsked.current;
    const heard = eventsHeard.current;
    return invoke('get-pan-load')
      .then((answer) => {
        if (question === questionsAsked.current && heard === eventsHeard.current) take(answer);
      })
      .catch((error) => console.error('[station] get-pan-load failed:', error));
  }, [invoke, take]);

  /** The page's event stream was lost: the answer kept may be of a load gone since. */
  const streamLost = useCallback(() => {
    questionsAsked.current += 1;
    setPan(null);
    setPanKg(null);
  }, []);

  const follow = useCallback(
    (bridge: DesktopBridge): Array<() => void> => [
      bridge.on(
        'pan-load',
        (payload) => {
          eventsHeard.current += 1;
          take(payload);
        },
        queryPan,
      ),
    ],
    [queryPan, take],
  );

  return { pan, panKg, lifted, queryPan, streamLost, follow };
}
