import { describe, expect, it } from 'vitest';
import { buildCalibrationDoc, clampSizeMm, defaultSize } from '../src/pages/diagnostics/calibration';
import { buildDiagnosticReport, connectionText, whitelistConfig } from '../src/pages/diagnostics/report';
import { translate } from '../src/i18n/lookup';
import { applyDetection, cardEndpoint, effectiveProfile, endpointKey, headerEndpoint, onWindows, withField } from '../src/pages/settings/printerProfiles';
import { connectionComplete, isConfigured } from '../src/shared/printerRoles';
import {
  DEFAULT_PRINTER_SETTINGS,
  DEFAULT_SCALE_CONFIG,
  isDottedIpv4,
  isUnsaved,
  keptEdits,
  keptScaleEdit,
  loadedScaleConfig,
  overlayPrinterSettings,
  printerSettingsValid,
  resetConfirmed,
  scaleFieldErrors,
  withActiveRoles,
  settingsSnapshot,
} from '../src/pages/settings/settingsRules';

describe('calibration label', () => {
  it('lays out a 100 × 50 mm label', () => {
    const doc = buildCalibrationDoc('packPrinter', { dpi: 300 }, { widthMm: 100, heightMm: 50 }, 1_700_000_123_456);
    expect(doc.canvas).toEqual({ width: 1000, height: 500, widthCm: 10, heightCm: 5, labelType: 'label' });
    const ids = doc.elements.map((e) => e.id);
    expect(ids.filter((id) => id.startsWith('tick-x-top-'))).toHaveLength(9);
    expect(ids.filter((id) => id.startsWith('tick-y-left-'))).toHaveLength(4);
    const top = doc.elements.find((e) => e.id === 'border-top')!;
    expect([top.x, top.y, top.w, top.h]).toEqual([13, 13, 974, 4]);
    expect(doc.elements.find((e) => e.id === 'code128')!.value).toBe('MK0000123456');
    expect(doc.elements.find((e) => e.id === 'qr')!.value).toBe('MK|packPrinter|100x50|300');
    expect(doc.dpi).toBe(300);
  });

  it('clamps extreme sizes', () => {
    expect(buildCalibrationDoc('boxPrinter', undefined, { widthMm: 20, heightMm: 500 }, 0).canvas.height).toBe(1400);
    expect(buildCalibrationDoc('boxPrinter', undefined, { widthMm: 500, heightMm: 20 }, 0).canvas.height).toBe(400);
    expect(clampSizeMm('abc')).toBe(20);
    expect(clampSizeMm(900)).toBe(500);
  });

  it('prints a driver pallet sheet on A4 with label type pallet', () => {
    const config = { connection: 'windows_driver', protocol: 'image' };
    expect(defaultSize('palletPrinter', config)).toEqual({ widthMm: 210, heightMm: 297 });
    expect(defaultSize('boxPrinter', config)).toEqual({ widthMm: 58, heightMm: 40 });
    expect(buildCalibrationDoc('palletPrinter', config, { widthMm: 210, heightMm: 297 }, 0).canvas.labelType).toBe('pallet');
  });

  it('gives two calibrations a millisecond apart different barcodes', () => {
    const value = (ms: number) => buildCalibrationDoc('packPrinter', {}, {}, ms).elements.find((e) => e.id === 'code128')!.value;
    expect(value(1_700_000_000_001)).not.toBe(value(1_700_000_000_002));
  });
});

describe('diagnostic report', () => {
  it('copies only whitelisted configuration keys', () => {
    expect(whitelistConfig({ id: 'p', ip: '10.0.0.5', port: 9100, secret: 'x', name: 'Zebra' })).toEqual({ id: 'p', ip: '10.0.0.5', port: 9100, name: 'Zebra' });
    const report = buildDiagnosticReport({
      generatedAt: 'now',
      version: '2.0.4',
      runtime: 'webview',
      environment: {},
      runtimeSummaries: { network: { error: 'down' } },
      configs: { packPrinter: { id: 'p', token: 't' } },
      results: {},
    });
    expect(report.kind).toBe('morvenkast-printer-diagnostic');
    expect(report.printers).toEqual({ packPrinter: { id: 'p' } });
    expect(report.diagnostics).toEqual({});
  });

  it('describes connections', () => {
    expect(connectionText({ connection: 'tcp', ip: '10.0.0.5' })).toBe('10.0.0.5:9100');
    expect(connectionText({ connection: 'serial', serialPort: 'COM3' })).toBe('COM3 · 9600');
    expect(connectionText({ connection: 'windows_driver', driverName: 'ZDesigner' })).toBe('ZDesigner');
    expect(connectionText(undefined)).toBe('—');
  });
});

describe('printer profiles', () => {
  const detected = { connection: 'tcp', ip: '10.0.0.5', port: 9100, protocol: 'zpl', detectedProfileId: 'zpl-full', detectedEndpointKey: 'tcp:10.0.0.5:9100' };

  it('uses a detected profile only for the same endpoint and language', () => {
    expect(effectiveProfile(detected)).toBe('zpl-full');
    expect(effectiveProfile({ ...detected, ip: '10.0.0.6' })).toBe('generic-zpl-safe');
    expect(effectiveProfile({ ...detected, protocol: 'tspl' })).toBe('generic-tspl-safe');
    expect(effectiveProfile({ ...detected, compatibilityMode: 'compatible' })).toBe('generic-zpl-safe');
    expect(effectiveProfile({ protocol: 'tspl', compatibilityMode: 'advanced' })).toBe('tspl2-full');
    expect(effectiveProfile({ protocol: 'epl', compatibilityMode: 'advanced' })).toBe('generic-epl-raster');
    expect(effectiveProfile({ protocol: 'browser' })).toBe('windows-driver');
  });

  it('forgets the detection when the port changes', () => {
    const moved = withField(detected, 'port', 9101);
    expect(moved.detectedProfileId).toBeUndefined();
    expect(effectiveProfile(moved)).toBe('generic-zpl-safe');
    expect(withField(detected, 'dpi', 300).detectedProfileId).toBe('zpl-full');
  });

  it('builds endpoint keys and header lines', () => {
    expect(endpointKey({ connection: 'serial', serialPort: 'com3' })).toBe('serial:COM3:9600');
    expect(endpointKey({ connection: 'windows_driver' })).toBe('spooler:');
    const named = (connection: unknown) => String(connection);
    expect(headerEndpoint({ connection: 'tcp' }, 'Default', named)).toBe('tcp · ?:9100');
    expect(headerEndpoint({ connection: 'windows_driver' }, 'Default', named)).toBe('windows_driver · Default');
    expect(headerEndpoint({ connection: 'serial', serialPort: '/dev/ttyUSB0' }, 'Default', named)).toBe('serial · /dev/ttyUSB0 · 9600');
    // A system printer with none chosen is not set up: the card says it as the chip does.
    const ru = (key: string) => translate('ru', key);
    expect(cardEndpoint({ connection: 'windows_driver' }, ru, false)).toBe('Системный принтер (CUPS) · Принтер не настроен');
    expect(cardEndpoint({ connection: 'windows_driver', driverName: 'Zebra' }, ru, false)).toBe('Системный принтер (CUPS) · Zebra');
    expect(onWindows('Mozilla/5.0 (Windows NT 10.0; Win64; x64) QtWebEngine/6.4')).toBe(true);
    expect(onWindows('Mozilla/5.0 (X11; Linux x86_64) QtWebEngine/6.4')).toBe(false);
  });

  it('keeps "image" when detection reports zpl', () => {
    const next = applyDetection({ protocol: 'image' }, { detected: true, protocol: 'zpl', dpi: 300, recommendedProfileId: 'zpl-full', endpointKey: 'tcp:a:1', detectedAt: 5 });
    expect(next).toMatchObject({ protocol: 'image', dpi: 300, detectedProfileId: 'zpl-full', detectedEndpointKey: 'tcp:a:1', detectedProfileAt: 5 });
  });
});

describe('settings working copies', () => {
  it.each([
    ['192.168.1.10', true],
    ['192.168.1.256', false],
    ['1.2.3', false],
    ['1.2.3.4.5', false],
    ['01.2.3.4', true],
    ['a.b.c.d', false],
  ])('address %s valid: %s', (ip, valid) => {
    expect(isDottedIpv4(ip)).toBe(valid);
  });

  it('refuses to save a wrong Ethernet address or port but allows an empty address', () => {
    const withPack = (pack: object) => ({ ...DEFAULT_PRINTER_SETTINGS, packPrinter: { ...DEFAULT_PRINTER_SETTINGS.packPrinter, ...pack } });
    expect(printerSettingsValid(withPack({ connection: 'tcp', ip: '192.168.1.256' }))).toBe(false);
    expect(printerSettingsValid(withPack({ connection: 'tcp', ip: '', port: 9100 }))).toBe(true);
    expect(printerSettingsValid(withPack({ connection: 'tcp', ip: '10.0.0.1', port: 70000 }))).toBe(false);
    expect(printerSettingsValid(withPack({ connection: 'serial', ip: 'garbage' }))).toBe(true);
  });

  it('overlays loaded keys and keeps roles the file lacks', () => {
    const next = overlayPrinterSettings(DEFAULT_PRINTER_SETTINGS, { packPrinter: { id: 'x' }, boxPrinter: [1], serverIp: '10.0.0.9', language: 'de' });
    expect(next.packPrinter).toEqual({ id: 'x' });
    expect(next.boxPrinter).toBe(DEFAULT_PRINTER_SETTINGS.boxPrinter);
    expect(next.serverIp).toBe('10.0.0.9');
    expect(overlayPrinterSettings(DEFAULT_PRINTER_SETTINGS, null)).toBe(DEFAULT_PRINTER_SETTINGS);
  });

  it('takes the stored scale, else names the first port found while none is named', () => {
    const ports = [{ path: '/dev/ttyUSB0' }, { path: '/dev/ttyUSB1' }];
    const stored = { ...DEFAULT_SCALE_CONFIG, type: 'tcp', host: '10.0.0.5' };
    const named = { ...DEFAULT_SCALE_CONFIG, path: '/dev/ttyS3' };
    expect(loadedScaleConfig(DEFAULT_SCALE_CONFIG, stored, ports)).toBe(stored);
    expect(loadedScaleConfig(DEFAULT_SCALE_CONFIG, null, ports)).toEqual({ ...DEFAULT_SCALE_CONFIG, path: '/dev/ttyUSB0' });
    // A port the operator already chose is not replaced by a reload that found others.
    expect(loadedScaleConfig(named, null, ports)).toBe(named);
    expect(loadedScaleConfig(DEFAULT_SCALE_CONFIG, undefined, [])).toBe(DEFAULT_SCALE_CONFIG);
  });

  it('has nothing unsaved before the first load and notices edits after it', () => {
    expect(isUnsaved('', DEFAULT_SCALE_CONFIG, { ...DEFAULT_PRINTER_SETTINGS, serverIp: 'x' })).toBe(false);
    const snapshot = settingsSnapshot(DEFAULT_SCALE_CONFIG, DEFAULT_PRINTER_SETTINGS);
    expect(isUnsaved(snapshot, DEFAULT_SCALE_CONFIG, DEFAULT_PRINTER_SETTINGS)).toBe(false);
    expect(isUnsaved(snapshot, { ...DEFAULT_SCALE_CONFIG, stabilityCount: 5 }, DEFAULT_PRINTER_SETTINGS)).toBe(true);
  });

  it('keeps what the operator changed while a load was on its way, and marks it unsaved', () => {
    const stored = {
      ...DEFAULT_PRINTER_SETTINGS,
      packPrinter: { ...DEFAULT_PRINTER_SETTINGS.packPrinter, connection: 'windows_driver', name: 'Office' },
      boxPrinter: { ...DEFAULT_PRINTER_SETTINGS.boxPrinter, connection: 'tcp', ip: '10.0.0.7' },
      autoPrintOnStable: false,
    };
    // The operator chose TCP for the pack printer before the page's first load answered.
    const picked = { ...DEFAULT_PRINTER_SETTINGS, packPrinter: { ...DEFAULT_PRINTER_SETTINGS.packPrinter, connection: 'tcp', ip: '127.0.0.1' } };
    const shown = keptEdits(stored, picked, DEFAULT_PRINTER_SETTINGS);
    expect(shown.packPrinter).toEqual(picked.packPrinter);
    expect(shown.boxPrinter).toEqual(stored.boxPrinter);
    expect(shown.autoPrintOnStable).toBe(false);
    expect(isUnsaved(settingsSnapshot(DEFAULT_SCALE_CONFIG, stored), DEFAULT_SCALE_CONFIG, shown)).toBe(true);
    // Nothing changed: the load shows what is stored, and nothing reads unsaved.
    const plain = keptEdits(stored, DEFAULT_PRINTER_SETTINGS, DEFAULT_PRINTER_SETTINGS);
    expect(plain).toEqual(stored);
    expect(isUnsaved(settingsSnapshot(DEFAULT_SCALE_CONFIG, stored), DEFAULT_SCALE_CONFIG, plain)).toBe(false);

    const storedScale = { ...DEFAULT_SCALE_CONFIG, type: 'serial', path: '/dev/ttyUSB1' };
    const typed = { ...DEFAULT_SCALE_CONFIG, type: 'tcp', host: '10.0.0.5' };
    expect(keptScaleEdit(storedScale, typed, DEFAULT_SCALE_CONFIG)).toBe(typed);
    expect(keptScaleEdit(storedScale, DEFAULT_SCALE_CONFIG, DEFAULT_SCALE_CONFIG)).toBe(storedScale);
  });

  it('confirms the reset with RESET only', () => {
    expect(resetConfirmed('  reset ')).toBe(true);
    expect(resetConfirmed('RESET!')).toBe(false);
  });
});

describe('active printer roles', () => {
  it('counts a role as active only when saved active with a complete connection', () => {
    const cases: Array<{ config: Record<string, unknown>; complete: boolean }> = [
      { config: { connection: 'tcp', ip: '10.0.0.7', port: 9100 }, complete: true },
      { config: { connection: 'tcp', ip: '', port: 9100 }, complete: false },
      { config: { connection: 'tcp', ip: '10.0.0.7', port: 0 }, complete: false },
      { config: { connection: 'tcp', ip: '10.0.0.300', port: 9100 }, complete: false },
      { config: { connection: 'serial', serialPort: '/dev/ttyUSB0' }, complete: true },
      { config: { connection: 'serial', serialPort: ' ' }, complete: false },
      { config: { connection: 'windows_driver', driverName: 'Zebra ZD421' }, complete: true },
      // "System default" names no printer.
      { config: { connection: 'windows_driver', driverName: '' }, complete: false },
    ];
    for (const { config, complete } of cases) {
      expect(connectionComplete(config), JSON.stringify(config)).toBe(complete);
      expect(isConfigured({ ...config, active: true }), JSON.stringify(config)).toBe(complete);
      expect(isConfigured({ ...config, active: false }), JSON.stringify(config)).toBe(false);
    }
  });

  it('saves every role active exactly when its connection is complete', () => {
    const saved = withActiveRoles({
      ...DEFAULT_PRINTER_SETTINGS,
      packPrinter: { ...DEFAULT_PRINTER_SETTINGS.packPrinter, connection: 'tcp', ip: '127.0.0.1', port: 9100 },
      boxPrinter: { ...DEFAULT_PRINTER_SETTINGS.boxPrinter, active: true },
    });
    expect([saved.packPrinter.active, saved.boxPrinter.active, saved.palletPrinter.active]).toEqual([true, false, false]);
    expect(DEFAULT_PRINTER_SETTINGS.packPrinter.active).toBe(false);
  });
});

describe('scale form', () => {
  const base = { ...DEFAULT_SCALE_CONFIG, type: 'tcp', host: '10.0.0.5', port: 8000 };
  it('refuses empty or impossible ports and polling intervals before saving', () => {
    const cases: Array<{ patch: Record<string, unknown>; fields: string[] }> = [
      { patch: {}, fields: [] },
      { patch: { port: undefined }, fields: ['port'] },
      { patch: { port: 0 }, fields: ['port'] },
      { patch: { port: 70000 }, fields: ['port'] },
      { patch: { host: '  ' }, fields: ['host'] },
      { patch: { pollingInterval: undefined }, fields: ['pollingInterval'] },
      { patch: { pollingInterval: 0, stabilityCount: Number.NaN }, fields: ['pollingInterval', 'stabilityCount'] },
      { patch: { type: 'serial', path: '' }, fields: ['path'] },
      // The simulator needs neither address nor port.
      { patch: { type: 'simulator', protocolId: 'simulator', port: undefined, host: '' }, fields: [] },
    ];
    for (const { patch, fields } of cases) {
      expect(scaleFieldErrors({ ...base, ...patch } as typeof base).map((error) => error.field), JSON.stringify(patch)).toEqual(fields);
    }
  });
});
