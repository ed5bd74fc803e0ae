import { describe, expect, it } from 'vitest'
import fixture from './qrFixture.json'
import { decodeQrPixels } from './qrImage'

// The modules of a QR code (error correction L), one text line per row; the
// journeys read the same one.
const { text: TEXT, modules: MODULES } = fixture

// RGBA pixels of the code, `scale` pixels a module, with a four-module quiet zone.
function render(rows: readonly string[], scale: number, dark = 0, light = 255) {
  const side = (rows.length + 8) * scale
  const data = new Uint8ClampedArray(side * side * 4).fill(light)
  for (let y = 0; y < side; y++) {
    for (let x = 0; x < side; x++) {
      const row = rows[Math.floor(y / scale) - 4]
      if (row?.[Math.floor(x / scale) - 4] === '#') data.fill(dark, (y * side + x) * 4, (y * side + x) * 4 + 3)
    }
  }
  return { data, side }
}

describe('QR codes in pixels', () => {
  it('reads the key URI of a code, dark on light and light on dark', async () => {
    for (const [dark, light] of [
      [0, 255],
      [255, 0],
    ]) {
      const { data, side } = render(MODULES, 4, dark, light)
      expect(await decodeQrPixels(data, side, side)).toBe(TEXT)
    }
  })

  it('finds nothing in an image without a code', async () => {
    const { data, side } = render(MODULES.map((row) => row.replace(/#/g, '.')), 4)
    expect(await decodeQrPixels(data, side, side)).toBeNull()
  })
})
