// The labels this page is printing itself. The station owes a label from the moment it records
// a pack or closes a box, and lists it until a printer accepted it; the working page prints by
// itself every owed label that has no job yet, except its own print still on its way: a record
// whose answer has not come, or a label drawn after it. The page knows those by the record's
// request key (which the station keeps with the pack's and the filled box's owed labels) and by
// the label key of a box it closes by hand, held here from before the call until the label's
// print has ended.

/** An owed label as the station lists it: the record's request key and the label's own key. */
export interface OwedKeys {
  request_key?: string | null;
  label_key?: string | null;
}

export class OwnPrints {
  private readonly held = new Map<string, number>();

  /** `ended` runs each time the last of this page's own prints ended. */
  constructor(private readonly ended: () => void = () => undefined) {}

  /** Holds `key` as this page's own print until the answered function is called (once). */
  hold(key: string): () => void {
    this.held.set(key, (this.held.get(key) ?? 0) + 1);
    let released = false;
    return () => {
      if (released) return;
      released = true;
      const left = (this.held.get(key) ?? 1) - 1;
      if (left > 0) this.held.set(key, left);
      else this.held.delete(key);
      if (this.held.size === 0) this.ended();
    };
  }

  /** Whether any print of this page is still on its way. */
  pending(): boolean {
    return this.held.size > 0;
  }

  /** Whether the owed label is this page's own print still on its way. */
  owns(label: OwedKeys): boolean {
    return (typeof label.request_key === 'string' && this.held.has(label.request_key)) || (typeof label.label_key === 'string' && this.held.has(label.label_key));
  }
}
