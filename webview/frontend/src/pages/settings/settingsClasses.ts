// The settings page's shared looks, so the page's sections and panels draw fields and frames alike.

export const inputClass = 'h-11 w-full rounded-lg border border-neutral-300 bg-white px-3 dark:border-neutral-700 dark:bg-neutral-800';

export const sectionClass = 'rounded-2xl border border-neutral-200 bg-white p-5 dark:border-neutral-800 dark:bg-neutral-900';
