// The scale as a station screen sees it: the shown reading, stability, the connection status,
// where readings come from, and the loss told to the operator. The screen's own start-up and
// event effects call `queryStatus` and `follow` at their place, so the order of calls and
// subscriptions stays the screen's.
//
// The scale repeats no unchanged reading, so a screen that starts, or comes back to the
// operator, asks the back end for the reading it shows now once it hears the scale's events.
// Whether the load it shows is printed by itself is the station's pan's answer, not the reading's.

import { type MutableRefObject, useCallback, useRef, useState } from 'react';
import type { DesktopBridge } from '../bridge/bridge';
import { parseReading, type Reading, scaleSourceOf, type ScaleSource, statusAfterReading } from './scaleReading';
import type { Invoke } from './stationTypes';

/** The scale loss shown to the operator: the back end's cause, and whether port codes have texts. */
export interface ScaleLoss {
  cause: string;
  portTexts: boolean;
}

export interface ScaleOptions {
  /** Text readings without a number are shown ("show") or ignored ("ignore"). */
  textReadings: 'show' | 'ignore';
  scaleErrors: 'ports' | 'plain' | 'none';
}

export function useScale(
  invoke: Invoke,
  options: ScaleOptions,
  /** Readings only count while the screen's tab is shown. */
  activeRef: MutableRefObject<boolean>,
) {
  const [weightText, setWeightText] = useState('0.000');
  const [weight, setWeight] = useState(0);
  const [stable, setStable] = useState(false);
  const [stableCount, setStableCount] = useState(0);
  // Whether the screen has shown a reading of the connected scale: until then the weight on it
  // is no weighing, and no pack is recorded at it.
  const [weighed, setWeighed] = useState(false);
  // Unknown until the first status answer or reading: "disconnected" beside the first live
  // weight would tell the operator of a loss that is not there.
  const [scaleStatus, setScaleStatus] = useState('connecting');
  const [scaleSource, setScaleSource] = useState<ScaleSource>('unknown');
  const [scaleLoss, setScaleLoss] = useState<ScaleLoss | null>(null);
  // One notice per disconnection: the worker reports every failed reconnect, the operator needs
  // to hear of the loss once, and again only after the scale came back and dropped again.
  const lossReported = useRef(false);
  // Scale events heard and questions asked: an answer is shown only when it is the last question's
  // and no event came after it was asked, for that event is as new as the answer or newer.
  const eventsHeard = useRef(0);
  const questionsAsked = useRef(0);

  const loadScaleSource = useCallback(async () => {
    try {
      setScaleSource(scaleSourceOf(await invoke('get-scale-config')));
    } catch (error) {
      console.error('[station] get-scale-config failed:', error);
    }
  }, [invoke]);

  // A dropped scale shows no reading as current: weight and stability clear with the connection.
  const followScaleStatus = useCallback(
    (status: string) => {
      setScaleStatus(status);
      if (status === 'connected') {
        lossReported.current = false;
        setScaleLoss(null);
        return;
      }
      setWeightText('—');
      setWeight(0);
      setStable(false);
      setWeighed(false);
      // A (re)started worker may run another scale: the settings were saved.
      if (status === 'reconnecting') void loadScaleSource();
    },
    [loadScaleSource],
  );

  const reportScaleLoss = useCallback(
    (payload: unknown) => {
      if (lossReported.current) return;
      lossReported.current = true;
      setScaleLoss({ cause: typeof payload === 'string' ? payload : JSON.stringify(payload), portTexts: options.scaleErrors === 'ports' });
    },
    [options.scaleErrors],
  );

  const showReading = useCallback(
    (payload: unknown): (Reading & { weight: number }) | null => {
      const reading = parseReading(payload);
      if (reading.weight === null) {
        if (options.textReadings === 'show') setWeightText(reading.text);
        return null;
      }
      setWeightText(reading.text);
      setWeight(reading.weight);
      setWeighed(true);
      setStable(reading.stable);
      return { ...reading, weight: reading.weight };
    },
    [options.textReadings],
  );

  /** Asks for the status and the reading the scale shows now, and shows them; settles once shown. */
  const queryReading = useCallback((): Promise<void> => {
    const question = ++questionsAsked.current;
    const heard = eventsHeard.current;
    return invoke('get-scale-reading')
      .then((now) => {
        if (question !== questionsAsked.current || heard !== eventsHeard.current || !now) return;
        if (typeof now.status !== 'string' || now.status === '') return;
        followScaleStatus(now.status);
        if (now.status !== 'connected' || now.reading === null || now.reading === undefined || !activeRef.current) return;
        showReading(now.reading);
      })
      .catch((error) => console.error('[station] get-scale-reading failed:', error));
  }, [invoke, followScaleStatus, showReading, activeRef]);

  /** The start-up question of the reading source; the status comes with the first reading asked. */
  const queryStatus = useCallback(() => {
    void loadScaleSource();
  }, [loadScaleSource]);

  /** Follows readings, status and errors; returns the functions that stop following. */
  const follow = useCallback(
    (bridge: DesktopBridge): Array<() => void> => {
      // A page put back in front may have missed readings while the browser held it back.
      const onVisible = () => document.visibilityState === 'visible' && queryReading();
      document.addEventListener('visibilitychange', onVisible);
      return [
        bridge.on(
          'scale-reading',
          (payload) => {
            eventsHeard.current += 1;
            if (!activeRef.current) return;
            const reading = showReading(payload);
            if (!reading) return;
            // Only a connected scale sends readings: one that comes before the status says so.
            setScaleStatus(statusAfterReading);
            if (reading.stable) setStableCount((count) => count + 1);
          },
          queryReading,
        ),
        bridge.on('scale-status', (payload) => {
          eventsHeard.current += 1;
          if (typeof payload === 'string') followScaleStatus(payload);
        }),
        bridge.on('scale-error', (payload) => {
          if (options.scaleErrors !== 'none') reportScaleLoss(payload);
        }),
        () => document.removeEventListener('visibilitychange', onVisible),
      ];
    },
    [activeRef, followScaleStatus, options.scaleErrors, queryReading, reportScaleLoss, showReading],
  );

  /** The screen's tab was left: the reading it shows may be old when the operator comes back. */
  const forgetReading = useCallback(() => setWeighed(false), []);

  /**
   * The page lost its event stream: readings sent from now on do not reach it, so the one it shows
   * may be older than the station's by any moment. It shows none, and nothing is recorded at it,
   * until the reading is asked again.
   */
  const readingsLost = useCallback(() => {
    questionsAsked.current += 1;
    setWeightText('—');
    setStable(false);
    setWeighed(false);
  }, []);

  return { weightText, weight, stable, stableCount, weighed, forgetReading, queryReading, readingsLost, scaleStatus, scaleSource, scaleLoss, setScaleLoss, queryStatus, follow };
}
