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
  },
  test: {
    include: ['tests/**/*.test.ts'],
    environment: 'node',
  },
});
