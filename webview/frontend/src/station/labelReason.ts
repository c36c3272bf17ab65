// Why a pack label did not print, as the operator reads it: the delivery's raw cause (a
// transport text in English) is told in the page's language by what it means at the printer;
// the raw cause itself stays beside it, smaller, for whoever looks into it.

const CAUSES: ReadonlyArray<[RegExp, string]> = [
  [/connection refused|os error 111|econnrefused/i, 'ws.labelReason.refused'],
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
