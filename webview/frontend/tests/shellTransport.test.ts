import { describe, expect, it, vi } from 'vitest';
import { formatErrorReport } from '../src/bridge/errorReport';
import { createHttpTransport, NO_SHELL_TEXT, tokenFromFragment, WORKED_ELSEWHERE_TEXT } from '../src/bridge/shellTransport';
import { createWorkPage, pageIdentity } from '../src/bridge/workPage';

class FakeEventSource {
  static last: FakeEventSource | null = null;
  onopen: ((ev: Event) => void) | null = null;
  onmessage: ((ev: MessageEvent) => void) | null = null;
  onerror: ((ev: Event) => void) | null = null;
  readyState = 0;
  closed = false;
  constructor(public url: string) {
    FakeEventSource.last = this;
  }
  open() {
    this.readyState = 1;
    this.onopen?.(new Event('open'));
  }
  fail() {
    this.onerror?.(new Event('error'));
  }
  deliver(data: string) {
    this.onmessage?.({ data } as MessageEvent);
  }
  close() {
    this.closed = true;
  }
}

function transportWith(reply: { status?: number; body: string }, token: string | null = 'tok-1') {
  const fetch = vi.fn(async () => ({ status: reply.status ?? 200, text: async () => reply.body }) as Response);
  const transport = createHttpTransport({
    baseUrl: 'http://127.0.0.1:4000/',
    token,
    fetch: fetch as unknown as typeof globalThis.fetch,
    createEventSource: (url) => new FakeEventSource(url),
  });
  return { transport, fetch };
}

describe('token', () => {
  it('comes from the fragment only', () => {
    expect(tokenFromFragment('#token=abc')).toBe('abc');
    expect(tokenFromFragment('#a=1&token=x%2By')).toBe('x+y');
    expect(tokenFromFragment('')).toBeNull();
    expect(tokenFromFragment('#token=')).toBeNull();
  });
});

describe('command call', () => {
  it('posts the argument object with the token header and answers the value', async () => {
    const { transport, fetch } = transportWith({ body: '{"ok":true,"value":{"isDemo":false}}' });
    await expect(transport.call('desktop_demo_status', { payload: 1 })).resolves.toEqual({ isDemo: false });
    expect(fetch).toHaveBeenCalledWith('http://127.0.0.1:4000/ipc/desktop_demo_status', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Morvenkast-Token': 'tok-1' },
      body: '{"payload":1}',
    });
  });

  const failures = [
    { body: '{"ok":false,"error":"Command desktop_x not found"}', text: 'Command desktop_x not found' },
    { status: 403, body: '{"ok":false,"error":"forbidden"}', text: 'forbidden' },
    { status: 502, body: '<html>', text: 'desktop shell answered HTTP 502 without a JSON reply' },
    { body: '[1]', text: 'desktop shell answered HTTP 200 with an unknown reply' },
  ];
  it.each(failures)('rejects with "$text"', async ({ status, body, text }) => {
    const { transport } = transportWith({ status, body });
    await expect(transport.call('desktop_x', {})).rejects.toThrow(text);
  });

  it('fails at once without a token and calls nothing', async () => {
    const { transport, fetch } = transportWith({ body: '{}' }, null);
    await expect(transport.call('desktop_get_identity', {})).rejects.toThrow(NO_SHELL_TEXT);
    await expect(transport.listen('data-updated', () => {})).rejects.toThrow(NO_SHELL_TEXT);
    expect(fetch).not.toHaveBeenCalled();
  });
});

describe('events', () => {
  it('open one stream with the token in the query and deliver payloads by name', async () => {
    const { transport } = transportWith({ body: '{}' });
    const reading = vi.fn();
    const status = vi.fn();
    const first = transport.listen('scale-reading', reading);
    const second = transport.listen('scale-status', status);
    const stream = FakeEventSource.last!;
    expect(stream.url).toBe('http://127.0.0.1:4000/ipc/events?token=tok-1');
    stream.open();
    const offReading = await first;
    await second;
    stream.deliver('{"event":"scale-reading","payload":{"weight":1.25}}');
    stream.deliver('{"event":"scale-status","payload":"connected"}');
    stream.deliver('not json');
    offReading();
    stream.deliver('{"event":"scale-reading","payload":{"weight":2}}');
    expect(reading.mock.calls).toEqual([[{ weight: 1.25 }]]);
    expect(status.mock.calls).toEqual([['connected']]);
    expect(stream.closed).toBe(false);
  });

  it('tell of every open and every loss of the stream, and open again a stream the browser gave up on', async () => {
    vi.useFakeTimers();
    try {
      const { transport } = transportWith({ body: '{}' });
      const told: boolean[] = [];
      const stop = transport.stream((open) => told.push(open));
      const registered = transport.listen('scale-reading', () => {});
      const first = FakeEventSource.last!;
      first.open();
      await registered;
      // A lost connection: the browser reconnects by itself.
      first.readyState = 0;
      first.fail();
      first.fail(); // a reconnect that failed too is the same loss
      first.open();
      expect(told).toEqual([true, false, true]);
      // An answer that was no event stream: the browser gives up, the page opens it again.
      first.readyState = 2;
      first.fail();
      expect(first.closed).toBe(true);
      expect(FakeEventSource.last).toBe(first);
      await vi.advanceTimersByTimeAsync(3_000);
      const second = FakeEventSource.last!;
      expect(second).not.toBe(first);
      second.open();
      expect(told).toEqual([true, false, true, false, true]);
      stop();
      second.fail();
      expect(told).toHaveLength(5);
    } finally {
      vi.useRealTimers();
    }
  });

  it('reject registrations when the stream fails before it opened', async () => {
    const { transport } = transportWith({ body: '{}' });
    const pending = transport.listen('data-updated', () => {});
    FakeEventSource.last!.fail();
    await expect(pending).rejects.toThrow('event stream of the desktop shell failed');
  });
});

describe('the working page', () => {
  it('names itself on every call and on its stream, and hears a refusal for another window', async () => {
    const fetch = vi.fn(async () => ({ status: 200, text: async () => JSON.stringify({ ok: false, error: WORKED_ELSEWHERE_TEXT }) }) as Response);
    const refused = vi.fn();
    const transport = createHttpTransport({
      baseUrl: 'http://127.0.0.1:4000/',
      token: 'tok-1',
      fetch: fetch as unknown as typeof globalThis.fetch,
      createEventSource: (url) => new FakeEventSource(url),
      pageId: 'p1',
      onWorkedElsewhere: refused,
    });
    await expect(transport.call('desktop_record_pack', {})).rejects.toThrow(WORKED_ELSEWHERE_TEXT);
    expect(fetch).toHaveBeenCalledWith('http://127.0.0.1:4000/ipc/desktop_record_pack', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Morvenkast-Token': 'tok-1', 'X-Morvenkast-Page': 'p1' },
      body: '{}',
    });
    expect(refused).toHaveBeenCalledTimes(1);
    void transport.listen('work-page-changed', () => {});
    expect(FakeEventSource.last!.url).toBe('http://127.0.0.1:4000/ipc/events?token=tok-1&page=p1');
  });

  it('names its visit on the stream and says, as it unloads, that the visit goes', () => {
    const fetch = vi.fn(async () => ({ status: 200, text: async () => '{"ok":true,"value":null}' }) as Response);
    const transport = createHttpTransport({
      baseUrl: 'http://127.0.0.1:4000/',
      token: 'tok-1',
      fetch: fetch as unknown as typeof globalThis.fetch,
      createEventSource: (url) => new FakeEventSource(url),
      pageId: 'p1',
      visitId: 'v7',
    });
    void transport.listen('work-page-changed', () => {});
    expect(FakeEventSource.last!.url).toBe('http://127.0.0.1:4000/ipc/events?token=tok-1&page=p1&visit=v7');
    transport.going();
    expect(fetch).toHaveBeenCalledWith('http://127.0.0.1:4000/ipc/desktop_page_going', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Morvenkast-Token': 'tok-1', 'X-Morvenkast-Page': 'p1' },
      body: '{"payload":{"page":"p1","visit":"v7"}}',
      keepalive: true,
    });
  });

  it('keeps its id over a reload and takes another in a copy of a live tab', () => {
    const storage = (data: Map<string, string>) => ({ data, getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v), removeItem: (k: string) => void data.delete(k) });
    const tab = storage(new Map());
    const handlers: Record<string, () => void> = {};
    const target = { addEventListener: (name: string, handler: () => void) => void (handlers[name] = handler) };
    const first = pageIdentity(tab, target);
    expect(first).toMatch(/^[0-9a-f]{32}$/);
    // A copy of the tab gets its storage as it is while the first tab lives.
    expect(pageIdentity(storage(new Map(tab.data)), null)).not.toBe(first);
    handlers.pagehide();
    expect(pageIdentity(tab, target)).toBe(first);
  });

  it('follows the later turn of the station, whichever of an event and an answer comes last, and a station started again', async () => {
    let deliver: (payload: unknown) => void = () => {};
    let answer: unknown = { working: true, turn: 5, run: 'r1' };
    const transport = {
      call: vi.fn(async () => answer),
      listen: vi.fn(async (_event: string, handler: (payload: unknown) => void) => {
        deliver = handler;
        return () => {};
      }),
      stream: () => () => {},
      going() {},
    };
    const work = createWorkPage('p1', () => transport);
    expect(work.view().state).toBe('unknown');
    work.start();
    await vi.waitFor(() => expect(work.view().state).toBe('working'));
    expect(transport.call).toHaveBeenCalledWith('desktop_take_work', { payload: { page: 'p1' } });
    deliver({ page: 'p2', turn: 4, run: 'r1' }); // told before the claim's answer
    expect(work.view().state).toBe('working');
    deliver({ page: 'p2', turn: 6, run: 'r1' });
    expect(work.view()).toEqual({ state: 'elsewhere', refused: false });
    // The station started again: its turns count from the start.
    deliver({ page: 'p1', turn: 1, run: 'r2' });
    expect(work.view().state).toBe('working');
    deliver({ page: 'p2', turn: 2, run: 'r2' });
    expect(work.view().state).toBe('elsewhere');
    work.refusedHere();
    expect(work.view()).toEqual({ state: 'elsewhere', refused: true });
    answer = { working: true, turn: 3, run: 'r2' };
    await work.takeOver();
    expect(work.view()).toEqual({ state: 'working', refused: false });
  });
});

describe('error report text', () => {
  it('is one line of at most 2000 characters', () => {
    const error = new Error('boom\r\nsecond');
    error.stack = 'Error: boom\n    at a (x.js:1)\n\0    at b (y.js:2)' + 'z'.repeat(3000);
    const text = formatErrorReport(error);
    expect(text).not.toMatch(/[\r\n\0]/);
    expect(text.length).toBe(2000);
    expect(text.startsWith('Error: boom second Error: boom     at a (x.js:1)     at b')).toBe(true);
    expect(formatErrorReport('plain\n\nreason')).toBe('plain reason');
  });
});
