/** A hidden password: always eight bullets, whatever its length. */
export const MASKED_PASSWORD = '••••••••'
