// One request key per weighing, sent with the pack record. A record whose reply never came
// (the station went down right after the commit) is sent again with the same key when the
// same weight is recorded again, and the station answers the first result instead of
// recording the pack twice. An answered record frees the key: the next weighing gets its own.

function newKey(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}-${Math.random().toString(36).slice(2)}`;
}

export class RecordKeys {
  private pending: { gross: number; key: string } | null = null;

  /** The key for a record of `gross` kg: that of an unanswered record of the same weight, else a new one. */
  keyFor(gross: number): string {
    if (this.pending?.gross !== gross) this.pending = { gross, key: newKey() };
    return this.pending.key;
  }

  /** The station answered the record (recorded or refused): the key is spent. */
  answered(): void {
    this.pending = null;
  }
}
