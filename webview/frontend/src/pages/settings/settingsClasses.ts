// The settings page's shared field look, so the page and its panels draw inputs alike.

export const inputClass = 'h-11 w-full rounded-lg border border-neutral-300 bg-white px-3 dark:border-neutral-700 dark:bg-neutral-800';
