// The shape every reply and document from the back end is checked against before a field is read.

export type JsonObject = Record<string, unknown>;

/** A JSON object: not null and not an array, which `typeof` alone lets through. */
export function isObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
