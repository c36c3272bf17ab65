// The scale as a station screen sees it: the shown reading, stability, the connection status,
// where readings come from, and the loss told to the operator. The screen's own start-up and
// event effects call `queryStatus` and `follow` at their place, so the order of calls and
// subscriptions stays the screen's.

import { type MutableRefObject, useCallback, useRef, useState } from 'react';
import type { DesktopBridge } from '../bridge/bridge';
import { parseReading, PRINT_THRESHOLD_KG, scaleSourceOf, type ScaleSource } from './scaleReading';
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
  /** Told when the load went below the print threshold: the next stable load may print again. */
  onUnloaded: () => void,
) {
  const [weightText, setWeightText] = useState('0.000');
  const [weight, setWeight] = useState(0);
  const [stable, setStable] = useState(false);
  const [stableCount, setStableCount] = useState(0);
  // Whether the screen has shown a reading of the connected scale: until then the weight on it
  // is no weighing, and no pack is recorded at it.
  const [weighed, setWeighed] = useState(false);
  const [scaleStatus, setScaleStatus] = useState('disconnected');
  const [scaleSource, setScaleSource] = useState<ScaleSource>('unknown');
  const [scaleLoss, setScaleLoss] = useState<ScaleLoss | null>(null);
  // One notice per disconnection: the worker reports every failed reconnect, the operator needs
  // to hear of the loss once, and again only after the scale came back and dropped again.
  const lossReported = useRef(false);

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

  /** The start-up questions: the current connection status and the reading source. */
  const queryStatus = useCallback(() => {
    invoke('get-scale-status')
      .then((status) => typeof status === 'string' && status !== '' && followScaleStatus(status))
      .catch((error) => console.error('[station] get-scale-status failed:', error));
    void loadScaleSource();
  }, [invoke, followScaleStatus, loadScaleSource]);

  /** Follows readings, status and errors; returns the functions that stop following. */
  const follow = useCallback(
    (bridge: DesktopBridge): Array<() => void> => [
      bridge.on('scale-reading', (payload) => {
        if (!activeRef.current) return;
        const reading = parseReading(payload);
        if (reading.weight === null) {
          if (options.textReadings === 'show') setWeightText(reading.text);
          return;
        }
        setWeightText(reading.text);
        setWeight(reading.weight);
        setWeighed(true);
        setStable(reading.stable);
        if (reading.stable) setStableCount((count) => count + 1);
        if (reading.weight < PRINT_THRESHOLD_KG) onUnloaded();
      }),
      bridge.on('scale-status', (payload) => typeof payload === 'string' && followScaleStatus(payload)),
      bridge.on('scale-error', (payload) => {
        if (options.scaleErrors !== 'none') reportScaleLoss(payload);
      }),
    ],
    [activeRef, followScaleStatus, onUnloaded, options.scaleErrors, options.textReadings, reportScaleLoss],
  );

  /** The screen's tab was left: the reading it shows may be old when the operator comes back. */
  const forgetReading = useCallback(() => setWeighed(false), []);

  return { weightText, weight, stable, stableCount, weighed, forgetReading, scaleStatus, scaleSource, scaleLoss, setScaleLoss, queryStatus, follow };
}
