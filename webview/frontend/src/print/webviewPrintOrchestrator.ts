// Entry points of the label print road. The print road itself (rasteriser, encoders and the
// back-end print commands) is not part of this build yet; until it is, every call fails with a
// text the operator sees instead of pretending that a label was printed.

export const PRINT_ROAD_MISSING = 'label printing is not available in this build of the station';

export async function printWebviewLabel(_request: unknown): Promise<boolean> {
  throw new Error(PRINT_ROAD_MISSING);
}
