// Print jobs (production tasks) as the print-job screen lists and counts them.

export interface PrintJob {
  job_id: number;
  nomenclature_id: number | string;
  nomenclature_name?: string | null;
  nomenclature_article?: string | null;
  batch_number?: string | null;
  quantity?: number | null;
  quantity_unit?: string | null;
  printed_qty?: number | null;
  status?: string | null;
  marking_date?: string | null;
  completed_at?: string | null;
}

export function isCompleted(job: PrintJob): boolean {
  return job.status === 'completed';
}

/** Per cent done: 0 without a quantity, at most 100. */
export function jobProgress(job: PrintJob): number {
  const quantity = Number(job.quantity ?? 0);
  if (!(quantity > 0)) return 0;
  return Math.min(100, (Number(job.printed_qty ?? 0) / quantity) * 100);
}

export function isWeightJob(job: PrintJob): boolean {
  return job.quantity_unit === 'kg';
}

/** Kilograms with three decimals, pieces as a whole number rounded down. */
export function quantityText(value: unknown, job: PrintJob, t: (key: string) => string): string {
  const number = Number(value ?? 0);
  const safe = Number.isFinite(number) ? number : 0;
  return isWeightJob(job) ? `${safe.toFixed(3)} ${t('pj.kg')}` : `${Math.floor(safe)} ${t('pj.pcs')}`;
}

/** The job's progress after one more pack: one piece, or the pack's net kilograms. */
export function nextProgress(base: number, job: PrintJob, netKg: number): number {
  return isWeightJob(job) ? Math.round((base + netKg) * 1000) / 1000 : base + 1;
}
