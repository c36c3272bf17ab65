import { defineConfig } from 'vitest/config';
import tailwindcss from '@tailwindcss/vite';

// The page runs in the station's own window, whose engine is Qt WebEngine 6.4 (Chromium 102),
// as well as in current browsers. Scripts and styles are lowered to what that engine knows:
// Tailwind's colours are written as oklch(), which Chromium 102 drops (a button given such a
// colour loses its background); lightningcss gives every such colour an sRGB value first and
// keeps the exact colour for engines that can draw it.
const ENGINE = { build: 'chrome102', css: { chrome: 102 << 16 } };

// React's JSX goes through esbuild's automatic runtime, so no React plugin is needed.
export default defineConfig({
  base: './',
  plugins: [tailwindcss()],
  esbuild: { jsx: 'automatic' },
  css: { transformer: 'lightningcss', lightningcss: { targets: ENGINE.css } },
  // The label rasteriser's worker loads the barcode renderer on demand, which only module
  // workers can (Chromium 80 on, so the station's engine too).
  worker: { format: 'es' },
  build: {
    target: ENGINE.build,
    cssMinify: 'lightningcss',
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 1024,
    rollupOptions: {
      // lucide-react marks its modules "use client" for server-rendering frameworks; a plain
      // browser bundle has nothing to do with that marker.
      onwarn(warning, warn) {
        if (warning.code === 'MODULE_LEVEL_DIRECTIVE') return;
        warn(warning);
      },
    },
  },
  test: {
    include: ['tests/**/*.test.ts'],
    environment: 'node',
    // The suite runs beside compiles and browser tests on a loaded machine: a test that builds a
    // raster of many megabytes may take seconds there, and its limit must not measure the machine.
    testTimeout: 60_000,
  },
});
