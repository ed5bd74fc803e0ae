// Reading a two-step key from a QR code in an image. The decoder is loaded
// the first time an image is read, never with the first screen.
import type { Options, QRCode } from 'jsqr'

type Decoder = (data: Uint8ClampedArray, width: number, height: number, options?: Options) => QRCode | null

// Photos are scaled down to this many pixels on their longer side first: a
// code is still readable there, and the decoder's time grows with the area.
const MAX_SIDE = 1600

let decoder: Promise<Decoder> | null = null

function loadDecoder(): Promise<Decoder> {
  decoder ??= import('jsqr').then((loaded) => {
    // The package is a CommonJS module whose `default` export is the decoder;
    // depending on the loader it arrives as `default` or as `default.default`.
    const outer = loaded.default as unknown as Decoder | { default: Decoder }
    return typeof outer === 'function' ? outer : outer.default
  })
  return decoder
}

/** The text of the QR code in RGBA pixels, or null when they hold none. */
export async function decodeQrPixels(data: Uint8ClampedArray, width: number, height: number): Promise<string | null> {
  const decode = await loadDecoder()
  const code = decode(data, width, height, { inversionAttempts: 'attemptBoth' })
  return code && code.data !== '' ? code.data : null
}

/** The text of the QR code in an image file or a pasted image; null when it holds none or is no image. */
export async function readQrCode(image: Blob): Promise<string | null> {
  let bitmap: ImageBitmap
  try {
    bitmap = await createImageBitmap(image)
  } catch {
    return null
  }
  try {
    const scale = Math.min(1, MAX_SIDE / Math.max(bitmap.width, bitmap.height, 1))
    const width = Math.max(1, Math.round(bitmap.width * scale))
    const height = Math.max(1, Math.round(bitmap.height * scale))
    const canvas = document.createElement('canvas')
    canvas.width = width
    canvas.height = height
    const context = canvas.getContext('2d', { willReadFrequently: true })
    if (!context) return null
    context.drawImage(bitmap, 0, 0, width, height)
    return await decodeQrPixels(context.getImageData(0, 0, width, height).data, width, height)
  } finally {
    bitmap.close()
  }
}
