import { describe, expect, it } from 'vitest';
import { checkLaunchToken, tokenFromAddress } from '../src/app/launchToken';

function answering(status: number, body: string): typeof fetch {
  return (async () => new Response(body, { status })) as typeof fetch;
}

describe('launch token check', () => {
  const refusal = (language: unknown) => JSON.stringify({ ok: false, error: 'forbidden: missing or wrong IPC token', language });

  it.each([
    ['taken', answering(200, '{"ok":true,"value":"2.0.4"}'), { taken: true }],
    ['refused, in the station language', answering(403, refusal('de')), { taken: false, language: 'de' }],
    ['refused, a language the page has no texts for', answering(403, refusal('xx')), { taken: false, language: null }],
    ['refused without a JSON answer', answering(403, 'forbidden'), { taken: false, language: null }],
    // No station at all is for the station's own screens to tell.
    ['unreachable', (async () => Promise.reject(new TypeError('Failed to fetch'))) as typeof fetch, { taken: true }],
  ])('%s', async (_name, fetcher, expected) => {
    expect(await checkLaunchToken('abc', fetcher)).toEqual(expected);
  });

  it('reads the answer whole whatever it says, so the request ends', async () => {
    for (const status of [200, 403, 500]) {
      const response = new Response('{"ok":true,"value":"2.0.4"}', { status });
      await checkLaunchToken('abc', (async () => response) as typeof fetch);
      expect(response.bodyUsed, String(status)).toBe(true);
    }
  });

  it('sends the token in its header, and none without one', async () => {
    const seen: Array<Record<string, string>> = [];
    const fetcher = (async (_url: string, init: RequestInit) => {
      seen.push(init.headers as Record<string, string>);
      return new Response('{}', { status: 403 });
    }) as unknown as typeof fetch;
    await checkLaunchToken('abc', fetcher);
    await checkLaunchToken(null, fetcher);
    expect(seen[0]['X-Morvenkast-Token']).toBe('abc');
    expect(seen[1]['X-Morvenkast-Token']).toBeUndefined();
  });
});

describe('pasted station address', () => {
  it.each([
    ['the whole address', ' http://127.0.0.1:40123/#token=3f9c01 \n', '3f9c01'],
    ['its fragment', '#token=3f9c01', '3f9c01'],
    ['the bare token', '3f9c01', '3f9c01'],
    ['an address without its token', 'http://127.0.0.1:40123/', null],
    ['an address cut before the token', 'http://127.0.0.1:40123/#token=', null],
    ['a sentence', 'station page: see terminal', null],
  ])('%s', (_name, pasted, token) => {
    expect(tokenFromAddress(pasted)).toBe(token);
  });
});
