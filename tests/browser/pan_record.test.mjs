// One place below the pages decides whether a load is recorded: against the real program with
// demo data and a loopback A&D scale, many automatic records of one load sent at once (two pages,
// reloads, requests in flight) make one pack; a press on that load is refused naming its pack,
// and recorded once the operator confirms; a number a live pack has is refused unless the record
// is the same one sent again (its request key); a swapped item is another load, without a pack,
// that the pan does not let print by itself.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { command, prepareStation, query } from './support/backend.mjs';
import { startLoopbackPrinter, startTcpScale, waitUntil } from './support/peers.mjs';
import { startStation } from './support/station.mjs';

const packs = async (station) => (await query(station, "SELECT id, number FROM pack WHERE status != 'Deleted' ORDER BY id"));

function record(number, pan, key = `key-${number}`) {
  return {
    payload: {
      number,
      box_number: '1',
      nomenclature_id: 1,
      weight_netto: 0.45,
      weight_brutto: 0.5,
      barcode_value: `BC-${number}`,
      request_key: key,
      ...(pan ? { pan } : {}),
    },
  };
}

describe('the pan decides below the pages', () => {
  let station;
  let printer;
  let scale;

  before(async () => {
    [station, printer, scale] = await Promise.all([startStation(), startLoopbackPrinter(), startTcpScale()]);
    await prepareStation(station, printer, scale);
  });

  after(async () => {
    await station?.stop();
    await printer?.close();
    await scale?.close();
  });

  const panLoad = () => command(station, 'desktop_get_pan_load');

  it('records one automatic pack per load, asks on a press and never gives two live packs one number', async () => {
    scale.set(0);
    await waitUntil(async () => {
      const pan = await panLoad();
      return !pan.loaded && pan.seenEmpty;
    }, 'the empty pan', 20_000);
    scale.set(0.5);
    await waitUntil(async () => (await panLoad()).mayRecordByItself, 'the load, fit to print by itself', 20_000);

    const answers = await Promise.all(Array.from({ length: 8 }, (_, i) => command(station, 'desktop_record_pack', record(`A-${i}`, 'automatic'))));
    const recorded = answers.filter((a) => a.success === true);
    assert.equal(recorded.length, 1, JSON.stringify(answers));
    const refused = answers.filter((a) => a.success === false);
    assert.equal(refused.length, 7);
    const number = (await packs(station))[0].number;
    for (const answer of refused) assert.deepEqual(answer, { success: false, panRefused: 'has-pack', panPack: { packId: recorded[0].packId, number } });
    assert.equal((await packs(station)).length, 1);
    assert.deepEqual(await panLoad(), { loaded: true, seenEmpty: true, beforeStart: false, mayRecordByItself: false, pack: { packId: recorded[0].packId, number } });

    // A press on the load asks first; the operator's "record another" records.
    assert.deepEqual(await command(station, 'desktop_record_pack', record('P-1', 'press')), {
      success: false,
      panRefused: 'has-pack',
      panPack: { packId: recorded[0].packId, number },
    });
    const confirmed = await command(station, 'desktop_record_pack', record('P-1', 'confirmed'));
    assert.equal(confirmed.success, true);
    assert.equal((await panLoad()).pack.packId, confirmed.packId);

    // The same record sent again is known by its key; another record under its number is refused.
    const again = await command(station, 'desktop_record_pack', record('P-1', 'confirmed'));
    assert.equal(again.packId, confirmed.packId);
    await assert.rejects(command(station, 'desktop_record_pack', record('P-1', undefined, 'another-key')), /упаковка с номером «P-1» уже записана/);
    await assert.rejects(command(station, 'desktop_record_pack', record('P-2', 'sometimes')), /pan must be/);
    assert.equal((await packs(station)).length, 2);

    // Swapped for another item with no empty moment: no pack, nothing by itself, a press records.
    scale.set(0.725);
    await waitUntil(async () => {
      const pan = await panLoad();
      return pan.pack === null && pan.loaded;
    }, 'the swapped item', 20_000);
    assert.deepEqual(await panLoad(), { loaded: true, seenEmpty: false, beforeStart: false, mayRecordByItself: false, pack: null });
    assert.deepEqual(await command(station, 'desktop_record_pack', record('S-1', 'automatic')), { success: false, panRefused: 'not-after-empty' });
    assert.equal((await command(station, 'desktop_record_pack', record('S-1', 'press'))).success, true);
    assert.equal((await packs(station)).length, 3);
  });
});
