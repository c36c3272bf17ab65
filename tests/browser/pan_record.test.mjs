// One place below the pages decides whether a load is recorded: against the real program with
// demo data and a loopback A&D scale, many automatic records of one load sent at once (two pages,
// reloads, requests in flight) make one pack; a press on that load is refused naming its pack,
// and recorded once the operator confirms; a number a live pack has is refused unless the record
// is the same one sent again (its request key); an item swapped without an empty pan is the same
// load: its pack stays, nothing prints by itself, and a press asks, naming the pack, the gross it
// was recorded at and the weight now; a record naming a load that has left records nothing.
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
    const pack = { packId: recorded[0].packId, number, grossKg: 0.5 };
    const hasPack = (p, nowKg, likely) => ({ success: false, panRefused: 'has-pack', panPack: p, pack: p, nowKg, likely, foundAt: null });
    for (const answer of refused) assert.deepEqual(answer, hasPack(pack, 0.5, 'same'));
    assert.equal((await packs(station)).length, 1);
    // The load's ticket is what a late record names; it stays while the load stays.
    const { ticket } = await panLoad();
    assert.equal(typeof ticket, 'number');
    assert.deepEqual(await panLoad(), {
      loaded: true,
      seenEmpty: true,
      beforeStart: false,
      mayRecordByItself: false,
      ticket,
      pack,
      foundAt: null,
      nowKg: 0.5,
      likely: 'same',
      liftedUnlabelled: [],
      noItem: false,
      itemFloorKg: null,
    });

    // A press on the load asks first; the operator's "record another" records.
    assert.deepEqual(await command(station, 'desktop_record_pack', record('P-1', 'press')), hasPack(pack, 0.5, 'same'));
    const confirmed = await command(station, 'desktop_record_pack', record('P-1', 'confirmed'));
    assert.equal(confirmed.success, true);
    assert.equal((await panLoad()).pack.packId, confirmed.packId);

    // The same record sent again is known by its key; another record under its number is refused.
    const again = await command(station, 'desktop_record_pack', record('P-1', 'confirmed'));
    assert.equal(again.packId, confirmed.packId);
    await assert.rejects(command(station, 'desktop_record_pack', record('P-1', undefined, 'another-key')), /упаковка с номером «P-1» уже записана/);
    await assert.rejects(command(station, 'desktop_record_pack', record('P-2', 'sometimes')), /pan must be/);
    assert.equal((await packs(station)).length, 2);

    // Swapped for another item with no empty moment: the same load, its pack kept; the weight
    // only says it is probably another item. Nothing by itself; a press asks.
    scale.set(0.725);
    await waitUntil(async () => (await panLoad()).nowKg === 0.725, 'the swapped item', 20_000);
    const kept = { packId: confirmed.packId, number: 'P-1', grossKg: 0.5 };
    assert.deepEqual(await panLoad(), {
      loaded: true,
      seenEmpty: true,
      beforeStart: false,
      mayRecordByItself: false,
      ticket,
      pack: kept,
      foundAt: null,
      nowKg: 0.725,
      likely: 'other',
      liftedUnlabelled: [],
      noItem: false,
      itemFloorKg: null,
    });
    assert.deepEqual(await command(station, 'desktop_record_pack', record('S-1', 'automatic')), hasPack(kept, 0.725, 'other'));
    assert.deepEqual(await command(station, 'desktop_record_pack', record('S-1', 'press')), hasPack(kept, 0.725, 'other'));
    assert.equal((await command(station, 'desktop_record_pack', record('S-1', 'confirmed'))).success, true);
    assert.equal((await packs(station)).length, 3);

    // Tare alone is no pack, however asked: nothing is recorded, and the words say why.
    scale.set(0);
    await waitUntil(async () => (await panLoad()).loaded === false, 'the emptied pan', 20_000);
    scale.set(0.015);
    await waitUntil(async () => (await panLoad()).mayRecordByItself, 'the empty tray', 20_000);
    const tray = { payload: { ...record('T-1', 'automatic').payload, weight_brutto: 0.015, weight_netto: 0 } };
    await assert.rejects(command(station, 'desktop_record_pack', tray), /вес нетто не больше нуля/);
    assert.equal((await packs(station)).length, 3);
    assert.equal((await panLoad()).mayRecordByItself, true);

    // A record naming a load that has left (the ticket of the items before) records nothing,
    // however asked, and says so.
    for (const pan of ['automatic', 'press', 'confirmed']) {
      const late = { payload: { ...record(`L-${pan}`, pan).payload, panTicket: ticket } };
      assert.deepEqual(await command(station, 'desktop_record_pack', late), { success: false, panRefused: 'load-gone' });
    }
    assert.equal((await packs(station)).length, 3);
  });
});
