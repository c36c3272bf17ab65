// The web-view shell's IPC as the page sees it: commands are POSTed to /ipc/<command> with the
// per-launch token in a header, events arrive over one Server-Sent Events stream. The token comes
// from the page address fragment (never sent to a server by the browser) and stays in memory.
// Every call and the stream carry the page's own id, by which the station knows which page works
// it (see workPage.ts); the stream also names this visit of the page, and the page says, as it
// unloads, that this visit goes.
//
// The stream reconnects by itself when it is lost; whatever the station sent meanwhile never
// reaches the page, so the page is told of every open and every loss and reads the station
// afresh when it is back.

export interface ShellTransport {
  /** Calls a back-end command with one JSON argument object; rejects with the command's error text. */
  call(command: string, args: Record<string, unknown>): Promise<unknown>;
  /**
   * Registers a handler for one event. Resolves with the function that removes it once the shell
   * delivers events to this page; rejects when the event stream cannot be opened.
   */
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  /**
   * Follows the event stream: `true` every time it opens (the first time and after every
   * reconnect), `false` every time it is lost after it was open. Answers the function that stops
   * following.
   */
  stream(listener: (open: boolean) => void): () => void;
  /** Tells the station that this visit of the page goes (closed or reloaded); sent as the page unloads. */
  going(): void;
}

export const TOKEN_HEADER = 'X-Morvenkast-Token';
export const PAGE_HEADER = 'X-Morvenkast-Page';
export const PAGE_GOING_COMMAND = 'desktop_page_going';
/** How long a stream the browser gave up on waits before it is opened again. */
export const STREAM_REOPEN_MS = 3_000;
/** The station's refusal of a production call from a page that does not work it. */
export const WORKED_ELSEWHERE_TEXT = 'Станция работает в другом окне';

/** Reads `token` from a fragment such as "#token=abc"; null when there is none. */
export function tokenFromFragment(hash: string): string | null {
  const params = new URLSearchParams(hash.startsWith('#') ? hash.slice(1) : hash);
  const token = params.get('token');
  return token && token.trim() !== '' ? token : null;
}

export const NO_SHELL_TEXT =
  'desktop shell is not reachable: the page address carries no IPC token';

/**
 * What a refused print delivery did, as the answer's own "delivery" field: 'uncertain' when the
 * label may have reached the printer (it must not be sent again unasked). A refusal without the
 * field (null here) sent nothing that could print; 'failed' says the same explicitly.
 */
export type DeliveryFate = 'uncertain' | 'failed' | null;

/**
 * Why a printer that has the label does not print it now, as the answer's "held" field: the
 * label waits in the printer and comes out once it is ready again (so it is uncertain too).
 */
export type PrinterHeld = 'paused' | 'paper_out' | 'head_open' | 'ribbon_out' | 'paper_jam' | 'error' | 'buffer_full';

const PRINTER_HOLDS: readonly string[] = ['paused', 'paper_out', 'head_open', 'ribbon_out', 'paper_jam', 'error', 'buffer_full'];

/** The back end answered and refused the command (as opposed to no answer at all). */
export class CommandRefusedError extends Error {
  override name = 'CommandRefusedError';
  constructor(
    message: string,
    readonly delivery: DeliveryFate = null,
    readonly held: PrinterHeld | null = null,
    /** The label was refused before the printer (its template or a value it carries): "refused": true. */
    readonly labelRefused = false,
  ) {
    super(message);
  }
}

function deliveryFate(value: unknown): DeliveryFate {
  return value === 'uncertain' || value === 'failed' ? value : null;
}

function printerHeld(value: unknown): PrinterHeld | null {
  return typeof value === 'string' && PRINTER_HOLDS.includes(value) ? (value as PrinterHeld) : null;
}

/** Turns the shell's reply envelope into the command's value or its error. */
export function unwrapEnvelope(status: number, body: string): unknown {
  let envelope: unknown;
  try {
    envelope = JSON.parse(body);
  } catch {
    throw new Error(`desktop shell answered HTTP ${status} without a JSON reply`);
  }
  if (envelope && typeof envelope === 'object' && !Array.isArray(envelope)) {
    const reply = envelope as { ok?: unknown; value?: unknown; error?: unknown; delivery?: unknown; held?: unknown; refused?: unknown };
    if (reply.ok === true) return reply.value ?? null;
    if (reply.ok === false) {
      // A held label is in the printer: whatever the answer says, it may come out.
      const held = printerHeld(reply.held);
      throw new CommandRefusedError(typeof reply.error === 'string' ? reply.error : String(reply.error), held ? 'uncertain' : deliveryFate(reply.delivery), held, reply.refused === true);
    }
  }
  throw new Error(`desktop shell answered HTTP ${status} with an unknown reply`);
}

/** EventSource.CLOSED: the browser will not reconnect the stream by itself. */
const CLOSED = 2;

type EventSourceLike = {
  onopen: ((ev: Event) => void) | null;
  onmessage: ((ev: MessageEvent) => void) | null;
  onerror: ((ev: Event) => void) | null;
  readyState: number;
  close(): void;
};

export interface HttpTransportOptions {
  baseUrl: string;
  token: string | null;
  fetch: typeof fetch;
  createEventSource: (url: string) => EventSourceLike;
  onEventError?: (text: string) => void;
  /** The page's own id, sent with every call and on the event stream. */
  pageId?: string | null;
  /** This visit of the page (a reload is another visit under the same id), named on the stream. */
  visitId?: string | null;
  /** The station refused a call because another page works it. */
  onWorkedElsewhere?: () => void;
}

export function createHttpTransport(options: HttpTransportOptions): ShellTransport {
  const { baseUrl, token } = options;
  const pageId = options.pageId ?? null;
  const visitId = options.visitId ?? null;
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  const followers = new Set<(open: boolean) => void>();
  let stream: EventSourceLike | null = null;
  let opened = false;
  // Whether the stream is open now (it was opened at least once and not lost since).
  let live = false;
  let reopen: ReturnType<typeof setTimeout> | undefined;
  let waiting: Array<{ resolve: () => void; reject: (error: Error) => void }> = [];

  const tell = (open: boolean) => {
    if (live === open) return;
    live = open;
    for (const follower of [...followers]) {
      try {
        follower(open);
      } catch (error) {
        options.onEventError?.(`stream follower failed: ${String(error)}`);
      }
    }
  };

  const dispatch = (message: MessageEvent) => {
    let parsed: { event?: unknown; payload?: unknown };
    try {
      parsed = JSON.parse(String(message.data));
    } catch {
      options.onEventError?.('event from the desktop shell is not JSON');
      return;
    }
    if (typeof parsed?.event !== 'string') return;
    const set = handlers.get(parsed.event);
    if (!set) return;
    for (const handler of [...set]) {
      try {
        handler(parsed.payload ?? null);
      } catch (error) {
        options.onEventError?.(`handler of ${parsed.event} failed: ${String(error)}`);
      }
    }
  };

  const openStream = () => {
    if (stream) return;
    clearTimeout(reopen);
    const page = pageId ? `&page=${encodeURIComponent(pageId)}` : '';
    const visit = pageId && visitId ? `&visit=${encodeURIComponent(visitId)}` : '';
    const url = `${baseUrl}ipc/events?token=${encodeURIComponent(token ?? '')}${page}${visit}`;
    const source = options.createEventSource(url);
    stream = source;
    source.onmessage = dispatch;
    source.onopen = () => {
      opened = true;
      const pending = waiting;
      waiting = [];
      pending.forEach((w) => w.resolve());
      tell(true);
    };
    source.onerror = () => {
      // Before the first open the shell refused or is gone: the registrations fail. After it,
      // EventSource reconnects by itself and the handlers stay.
      if (opened) {
        tell(false);
        // A stream the browser gave up on (an answer that was no event stream) is opened anew.
        if (source.readyState === CLOSED && stream === source) {
          source.close();
          stream = null;
          reopen = setTimeout(() => handlers.size > 0 && openStream(), STREAM_REOPEN_MS);
        }
        return;
      }
      const pending = waiting;
      waiting = [];
      source.close();
      stream = null;
      pending.forEach((w) => w.reject(new Error('event stream of the desktop shell failed')));
    };
  };

  const closeIfUnused = () => {
    if (handlers.size > 0) return;
    clearTimeout(reopen);
    if (!stream) return;
    stream.close();
    stream = null;
    opened = false;
    live = false;
  };

  return {
    async call(command, args) {
      if (!token) throw new Error(NO_SHELL_TEXT);
      const headers: Record<string, string> = { 'Content-Type': 'application/json', [TOKEN_HEADER]: token };
      if (pageId) headers[PAGE_HEADER] = pageId;
      const response = await options.fetch(`${baseUrl}ipc/${encodeURIComponent(command)}`, {
        method: 'POST',
        headers,
        body: JSON.stringify(args),
      });
      try {
        return unwrapEnvelope(response.status, await response.text());
      } catch (error) {
        if (error instanceof CommandRefusedError && error.message === WORKED_ELSEWHERE_TEXT) options.onWorkedElsewhere?.();
        throw error;
      }
    },

    listen(event, handler) {
      if (!token) return Promise.reject(new Error(NO_SHELL_TEXT));
      let set = handlers.get(event);
      if (!set) handlers.set(event, (set = new Set()));
      set.add(handler);
      const remove = () => {
        const current = handlers.get(event);
        if (!current) return;
        current.delete(handler);
        if (current.size === 0) handlers.delete(event);
        closeIfUnused();
      };
      openStream();
      if (opened) return Promise.resolve(remove);
      return new Promise((resolve, reject) => {
        waiting.push({
          resolve: () => resolve(remove),
          reject: (error) => {
            remove();
            reject(error);
          },
        });
      });
    },

    stream(listener) {
      followers.add(listener);
      return () => followers.delete(listener);
    },

    going() {
      if (!token || !pageId) return;
      const payload: Record<string, string> = { page: pageId };
      if (visitId) payload.visit = visitId;
      // keepalive: the request leaves although the page unloads as it is sent.
      options
        .fetch(`${baseUrl}ipc/${PAGE_GOING_COMMAND}`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', [TOKEN_HEADER]: token, [PAGE_HEADER]: pageId },
          body: JSON.stringify({ payload }),
          keepalive: true,
        })
        .catch(() => undefined);
    },
  };
}

/** The transport of this page: same origin as the page, token from its fragment. */
export function createPageTransport(pageId: string, visitId: string, onWorkedElsewhere: () => void): ShellTransport {
  return createHttpTransport({
    baseUrl: `${window.location.origin}/`,
    token: tokenFromFragment(window.location.hash),
    fetch: window.fetch.bind(window),
    createEventSource: (url) => new EventSource(url),
    onEventError: (text) => console.error(`[WebviewBridge] ${text}`),
    pageId,
    visitId,
    onWorkedElsewhere,
  });
}
