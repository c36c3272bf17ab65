import { defineConfig } from 'vitest/config';
import tailwindcss from '@tailwindcss/vite';

// React's JSX goes through esbuild's automatic runtime, so no React plugin is needed.
export default defineConfig({
  base: './',
  plugins: [tailwindcss()],
  esbuild: { jsx: 'automatic' },
  build: {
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
  },
});
