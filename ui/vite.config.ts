import { defineConfig } from 'vitest/config'
import vue from '@vitejs/plugin-vue'

// The native build embeds exactly four files (host page, one script, one
// style sheet, the page icon), so the bundle must not split and every asset
// referenced from code or styles has to be inlined.
export default defineConfig({
  base: '/',
  plugins: [vue()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    sourcemap: false,
    // One bundle of about 1.2 MB is intended: it is served from memory.
    chunkSizeWarningLimit: 2048,
    assetsInlineLimit: () => true,
    rolldownOptions: {
      output: {
        codeSplitting: false,
      },
    },
  },
  test: {
    environment: 'happy-dom',
    include: ['**/*.test.ts'],
    exclude: ['node_modules/**', 'dist/**'],
    // Loading the whole component kit takes several seconds on a busy machine.
    testTimeout: 60_000,
    server: {
      deps: {
        // Without inlining, form validation rules in component tests never fail.
        inline: ['element-plus'],
      },
    },
  },
})
