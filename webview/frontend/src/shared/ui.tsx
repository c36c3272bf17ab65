// Small building blocks several screens share.

import { AlertTriangle, X } from 'lucide-react';
import type { ReactNode } from 'react';

/** A row of counters, label over value. */
export function StatTiles({ tiles, className }: { tiles: Array<[string, number]>; className: string }) {
  return (
    <section className={`grid gap-3 ${className}`}>
      {tiles.map(([label, value]) => (
        <div key={label} className="rounded-xl border border-neutral-200 bg-white p-3 dark:border-neutral-800 dark:bg-neutral-900">
          <div className="text-sm text-neutral-500">{label}</div>
          <div className="font-mono text-2xl font-semibold">{value}</div>
        </div>
      ))}
    </section>
  );
}

/** Title of a touch dialog with its close button. */
export function DialogHeader({ title, onClose, className = 'mb-3' }: { title: ReactNode; onClose: () => void; className?: string }) {
  return (
    <div className={`flex items-center justify-between gap-3 ${className}`}>
      <h2 className="text-lg font-semibold">{title}</h2>
      <button type="button" aria-label="close" className="!p-2" onClick={onClose}>
        <X size={20} />
      </button>
    </div>
  );
}

/** Title of a dialog that warns before or after something. */
export function WarningTitle({ id, children }: { id: string; children: ReactNode }) {
  return (
    <div className="mb-3 flex items-center gap-3">
      <AlertTriangle className="text-amber-500" size={26} />
      <h2 id={id} className="text-lg font-semibold">
        {children}
      </h2>
    </div>
  );
}

/** A labelled list of serial speeds. */
export function BaudRateSelect(props: { label: string; rates: readonly number[]; value: number; onChange: (rate: number) => void; selectClass: string }) {
  return (
    <label className="block text-sm">
      {props.label}
      <select value={props.value} onChange={(event) => props.onChange(Number(event.target.value))} className={props.selectClass}>
        {props.rates.map((rate) => (
          <option key={rate} value={rate}>
            {rate}
          </option>
        ))}
      </select>
    </label>
  );
}
