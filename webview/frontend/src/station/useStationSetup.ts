// How the line is set up as a station screen needs it: the station's number, the containers
// with their tare weights and the numbering of packs and boxes. Each is read at start-up by the
// screen; the containers again after a data update.

import { useCallback, useState } from 'react';
import { parseStationNumber } from '../app/stationState';
import { isObject } from '../shared/json';
import type { Invoke, NumberingConfig } from './stationTypes';

export function useStationSetup(invoke: Invoke) {
  const [containers, setContainers] = useState<Array<{ id: unknown; weight?: unknown }>>([]);
  const [numbering, setNumbering] = useState<NumberingConfig>({});
  const [stationNumber, setStationNumber] = useState<number | null>(null);

  const loadStationInfo = useCallback(() => {
    invoke('get-station-info')
      .then((info) => {
        if (isObject(info) && info.station_number !== undefined && info.station_number !== null) setStationNumber(parseStationNumber(info.station_number));
      })
      .catch((error) => console.error('[station] get-station-info failed:', error));
  }, [invoke]);

  const loadContainers = useCallback(async () => {
    try {
      const list = await invoke('get-containers');
      if (Array.isArray(list)) setContainers(list as Array<{ id: unknown; weight?: unknown }>);
    } catch (error) {
      console.error('[station] get-containers failed:', error);
    }
  }, [invoke]);

  const loadNumbering = useCallback(() => {
    invoke('get-numbering-config')
      .then((config) => isObject(config) && setNumbering(config as NumberingConfig))
      .catch((error) => console.error('[station] get-numbering-config failed:', error));
  }, [invoke]);

  return { containers, numbering, stationNumber, loadStationInfo, loadContainers, loadNumbering };
}
