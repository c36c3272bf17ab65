// Why a pack label did not print, as the operator reads it: the delivery's raw cause (a
// transport text in English) is told in the page's language by what it means at the printer;
// the raw cause itself stays beside it, smaller, for whoever looks into it.

/** A system print queue held the label's job unstarted and it was cancelled there: nothing printed. */
const QUEUE_HELD = /was held by the queue for \d+ ms and not printed/;

/** Whether the delivery's cause says the system print queue held the label and it did not print. */
export function heldByQueue(cause: string | undefined): boolean {
  return typeof cause === 'string' && QUEUE_HELD.test(cause);
}

/**
 * The cause kept with an owed label whose role had no printer set when it was due (a box closed
 * with no box printer): the page's own words, told in the page's language.
 */
export const NO_PRINTER_CAUSE = { packPrinter: 'no pack printer is set up', boxPrinter: 'no box printer is set up' } as const;
const NO_PRINTER = /^no (?:pack|box) printer is set up$/;

const CAUSES: ReadonlyArray<[RegExp, string]> = [
  [NO_PRINTER, 'ws.labelReason.noPrinter'],
  [QUEUE_HELD, 'ws.labelReason.queueHeld'],
  // The station knows the label by its item: another print of it (another window's, an earlier
  // one) is on its way, and no second job was made.
  [/DURABLE_JOB_IN_PROGRESS/, 'ws.labelReason.onItsWay'],
  [/connection refused|os error 111|econnrefused/i, 'ws.labelReason.refused'],
  // The printer refused or missed a connection a moment ago, and the station did not try it again yet.
  [/\bunreachable\b|failing fast|os error 113|os error 101/i, 'ws.labelReason.unreachable'],
  [/timed? ?out|os error 110|etimedout/i, 'ws.labelReason.timeout'],
  [/reset|broken pipe|os error 104|os error 32|closed|disconnected/i, 'ws.labelReason.dropped'],
  [/resolve|no such host|name or service|host must/i, 'ws.labelReason.address'],
  [/not set up|is not ready|printer backend/i, 'ws.labelReason.notReady'],
];

/** The text key of the reason a label was not printed (`failed`) or not confirmed (`uncertain`). */
export function labelReasonKey(cause: string, outcome: 'failed' | 'uncertain' | 'not-sent'): string {
  for (const [pattern, key] of CAUSES) if (pattern.test(cause)) return key;
  return outcome === 'uncertain' ? 'ws.labelReason.unconfirmed' : 'ws.labelReason.notSent';
}

/** The longest product name a refusal shows: a name as long as the server cares to send would bury the cause. */
const SHOWN_NAME_BYTES = 120;

function cutToBytes(text: string, bytes: number): string {
  const encoded = new TextEncoder().encode(text);
  if (encoded.length <= bytes) return text;
  let cut = bytes;
  while (cut > 0 && (encoded[cut] & 0xc0) === 0x80) cut -= 1;
  return `${new TextDecoder().decode(encoded.subarray(0, cut))}…`;
}

/**
 * Why a template was refused, in the words the native station uses for it: "шаблон этикетки #<id>,
 * товар «<name>»: <cause>", so either station's operator and log read the same text.
 */
export function labelTemplateCause(templateId: unknown, productName: unknown, cause: string): string {
  const id = templateId === undefined || templateId === null || templateId === '' ? '0' : String(templateId);
  let named = `шаблон этикетки #${id}`;
  if (productName !== undefined && productName !== null) {
    named += `, товар «${cutToBytes(typeof productName === 'string' ? productName : JSON.stringify(productName), SHOWN_NAME_BYTES)}»`;
  }
  return `${named}: ${cause}`;
}

const TEMPLATE_CAUSE = /^шаблон этикетки #([^,:]*)(?:, товар «([\s\S]*)»)?: ([\s\S]*)$/;

/** Whether a stored reason is a refused template's (either station's words for it). */
export function isTemplateCause(stored: string): boolean {
  return TEMPLATE_CAUSE.test(stored);
}

// A barcode value its symbology does not take, in the words of both stations' generators and of
// the page's rasteriser: too long, a wrong check digit, an odd ITF, data the symbology cannot
// carry, GS1 data that is not (AI)data. The template is fine; the value it was filled with is not.
const CONTENT_CAUSE =
  /^barcode \S+ exceeds its \d+-byte limit$|^barcode value exceeds \d+ UTF-8 bytes$|^barcode .+: (?:EAN-13|EAN-8|UPC-A) check digit is |^barcode .+: ITF value has an odd number of digits|^barcode \S+ contains invalid data: |^GS1 AI is missing|^invalid GS1 application identifier|^GS1 application identifier .+ has no value$/;

/**
 * What a refused label's stored reason blames: the template, or the content it was filled with
 * (a barcode's value); null when the reason is no refusal at all (a printer's failure).
 */
export function refusalKind(stored: string): 'template' | 'content' | null {
  const template = TEMPLATE_CAUSE.exec(stored);
  if (!template) return null;
  return CONTENT_CAUSE.test(template[3]) ? 'content' : 'template';
}

/**
 * A pack's stored reason for a missing label as the operator reads it: a refused template (stored
 * in the native station's Russian words, which both stations keep) is named in the page's
 * language, a printer's raw failure by what it means at the printer; `cause` is the raw text
 * beneath, for whoever looks into it.
 */
export function shownLabelReason(stored: string, t: (key: string, values?: Record<string, string | number>) => string): { text: string; cause: string } {
  const template = TEMPLATE_CAUSE.exec(stored);
  if (template) {
    const [, id, product, cause] = template;
    const kind = CONTENT_CAUSE.test(cause) ? 'content' : 'template';
    const text = product === undefined ? t(`ws.unlabelled.${kind}Refused`, { id }) : t(`ws.unlabelled.${kind}RefusedOf`, { id, product });
    return { text, cause };
  }
  const text = t(labelReasonKey(stored, 'not-sent'));
  // The page's own cause says nothing more than its words.
  return { text, cause: NO_PRINTER.test(stored) ? text : stored };
}

/** A refused template's stored reason as one line in the page's language, its raw cause after it. */
export function shownRefusal(stored: string, t: (key: string, values?: Record<string, string | number>) => string): string {
  const shown = shownLabelReason(stored, t);
  return shown.cause === shown.text ? shown.text : `${shown.text}: ${shown.cause}`;
}

/**
 * Whether the delivery's cause says the printer took only part of the label ("N of M bytes" with
 * 0 < N < M, or a write that broke off after N > 0 bytes), as the native station reads it: what
 * came out may be cut short, which is more than "may have been printed".
 */
export function labelCutShort(cause: string | undefined): boolean {
  if (!cause) return false;
  for (const [, taken, total] of cause.matchAll(/(\d+) of (\d+) bytes/g)) {
    if (Number(taken) > 0 && Number(taken) < Number(total)) return true;
  }
  const written = /(\d+) bytes written, phase=write/.exec(cause);
  return written !== null && Number(written[1]) > 0;
}
