// node make-fixtures.mjs DIR [NAME...]: writes the kdbxweb-made KDBX fixtures and their expected
// answers into DIR, or only the fixtures NAME. Each run draws new seeds, so the files differ byte
// for byte but read the same.
import { createHash } from 'node:crypto'
import { mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { argon2d, argon2id } from 'hash-wasm'
import kdbxweb from 'kdbxweb'
import { EXPECTED, OTP, PASSWORD, T0, T1, T2, T3 } from './content.mjs'

kdbxweb.CryptoEngine.setArgon2Impl(async (password, salt, memory, iterations, length, parallelism, type) => {
  const hash = type === kdbxweb.CryptoEngine.Argon2TypeArgon2d ? argon2d : argon2id
  const out = await hash({
    password: new Uint8Array(password), salt: new Uint8Array(salt), memorySize: memory, iterations,
    hashLength: length, parallelism, outputType: 'binary',
  })
  return out.buffer.slice(out.byteOffset, out.byteOffset + out.byteLength)
})

const dir = process.argv[2]
const only = process.argv.slice(3)
const wanted = (name) => only.length === 0 || only.includes(name)
mkdirSync(join(dir, 'keys'), { recursive: true })
const p = (text) => kdbxweb.ProtectedValue.fromString(text)

function fill(db) {
  const root = db.getDefaultGroup()
  const first = db.createEntry(root)
  first.fields.set('Title', '根条目')
  first.fields.set('UserName', 'root@example.com')
  first.fields.set('Password', p('根密码1'))
  first.fields.set('URL', 'https://example.com')
  first.times.creationTime = T0
  first.times.lastModTime = T0

  const work = db.createGroup(root, '工作')
  const mail = db.createGroup(work, '邮件')
  const second = db.createEntry(mail)
  second.fields.set('Title', '公司邮箱')
  second.fields.set('UserName', 'zhang@corp.example')
  second.fields.set('Notes', '第一行\n第二行')
  second.fields.set('工号', p('1234'))
  second.fields.set('otp', p(OTP))
  second.tags = ['mail', 'work']
  second.times.creationTime = T0
  for (const [password, time] of [['old-pass-1', T1], ['old-pass-2', T2]]) {
    second.fields.set('Password', p(password))
    second.times.lastModTime = time
    second.pushHistory()
  }
  second.fields.set('Password', p('new-pass-3'))
  second.times.lastModTime = T3
  return { db, root, second }
}

async function build({ version, kdf, cipher, gzip = true, keyFile, argon = {}, rounds = 1000 }) {
  const credentials = new kdbxweb.Credentials(p(PASSWORD), keyFile)
  const db = kdbxweb.Kdbx.create(credentials, 'Root')
  db.setVersion(version)
  if (version === 3) {
    db.header.keyEncryptionRounds = 1000
  } else {
    db.setKdf(kdf)
    if (kdf === kdbxweb.Consts.KdfId.Aes) {
      db.header.kdfParameters.set('R', kdbxweb.VarDictionary.ValueType.UInt64, new kdbxweb.Int64(rounds))
    } else {
      const { memory = 1024 * 1024, iterations = 2, parallelism = 1 } = argon
      db.header.kdfParameters.set('M', kdbxweb.VarDictionary.ValueType.UInt64, new kdbxweb.Int64(memory))
      db.header.kdfParameters.set('I', kdbxweb.VarDictionary.ValueType.UInt64, new kdbxweb.Int64(iterations))
      db.header.kdfParameters.set('P', kdbxweb.VarDictionary.ValueType.UInt32, parallelism)
    }
  }
  if (cipher) db.header.dataCipherUuid = new kdbxweb.KdbxUuid(cipher)
  db.header.compression = gzip ? kdbxweb.Consts.CompressionAlgorithm.GZip : kdbxweb.Consts.CompressionAlgorithm.None
  const { root, second } = fill(db)

  const personal = db.createGroup(root, '个人')
  const third = db.createEntry(personal)
  third.fields.set('Title', '论坛')
  third.fields.set('UserName', 'me')
  third.fields.set('Password', p('p@ss<&>"'))
  third.fields.set('URL', 'https://bbs.example/login?a=1&b=2')
  third.fields.set('TOTP Seed', p('JBSW Y3DP EHPK 3PXP'))
  third.fields.set('TOTP Settings', '30;8')
  third.times.creationTime = T1
  third.times.lastModTime = T1

  second.binaries.set('readme.txt', await db.createBinary(new TextEncoder().encode('附件内容')))
  const gone = db.createEntry(root)
  gone.fields.set('Title', '已删除')
  gone.fields.set('Password', p('deleted'))
  gone.binaries.set('x.bin', await db.createBinary(new Uint8Array([1, 2, 3])))
  db.remove(gone)
  return Buffer.from(await db.save())
}

const { Aes, Argon2d, Argon2id } = kdbxweb.Consts.KdfId
const { ChaCha20 } = kdbxweb.Consts.CipherId

const keyFiles = {
  'xml-v1.keyx': `<?xml version="1.0" encoding="utf-8"?>\n<KeyFile>\n\t<Meta>\n\t\t<Version>1.00</Version>\n\t</Meta>\n\t<Key>\n\t\t<Data>${Buffer.alloc(32, 7).toString('base64')}</Data>\n\t</Key>\n</KeyFile>\n`,
  'binary-32.key': Buffer.from(Array.from({ length: 32 }, (_, i) => (i * 37 + 11) & 255)),
  'hex-64.key': Buffer.from(Array.from({ length: 32 }, (_, i) => i + 100)).toString('hex'),
  'hashed.key': Buffer.from('any file at all serves as a key file: its SHA-256 is the key\n'),
}
const v2Key = Buffer.from(Array.from({ length: 32 }, (_, i) => 255 - i))
const v2Hash = createHash('sha256').update(v2Key).digest('hex').slice(0, 8).toUpperCase()
const v2Hex = v2Key.toString('hex').toUpperCase().match(/.{8}/g)
keyFiles['xml-v2.keyx'] = `<?xml version="1.0" encoding="utf-8"?>\n<KeyFile>\n\t<Meta>\n\t\t<Version>2.0</Version>\n\t</Meta>\n\t<Key>\n\t\t<Data Hash="${v2Hash}">\n\t\t\t${v2Hex.slice(0, 4).join(' ')}\n\t\t\t${v2Hex.slice(4).join(' ')}\n\t\t</Data>\n\t</Key>\n</KeyFile>\n`

const fixtures = {
  'kdbx3-aeskdf-aes-salsa20.kdbx': { version: 3 },
  'kdbx3-aeskdf-aes-nogzip.kdbx': { version: 3, gzip: false },
  'kdbx4-argon2id-chacha20.kdbx': { version: 4, kdf: Argon2id, cipher: ChaCha20 },
  'kdbx4-argon2d-aes-p2.kdbx': { version: 4, kdf: Argon2d, argon: { parallelism: 2 } },
  'kdbx4-aeskdf-aes-nogzip.kdbx': { version: 4, kdf: Aes, gzip: false },
  // Its key derivation takes a second or more, so that a journey can act while it runs.
  'kdbx4-aeskdf-slow.kdbx': { version: 4, kdf: Aes, rounds: 100_000_000 },
  'kdbx4-argon2-memory-over-bound.kdbx': { version: 4, kdf: Argon2id, argon: { memory: 2 * 1024 * 1024 * 1024 }, lazy: true },
}
for (const [name, keyFile] of Object.entries(keyFiles)) {
  writeFileSync(join(dir, 'keys', name), keyFile)
  const keyBytes = new Uint8Array(Buffer.from(keyFile))
  fixtures[`kdbx4-keyfile-${name.replace(/\.keyx?$/, '')}.kdbx`] = {
    version: 4, kdf: Argon2id, keyFile: keyBytes.buffer,
  }
}

for (const [name, options] of Object.entries(fixtures)) {
  if (!wanted(name)) continue
  if (options.lazy) {
    // Saving would run the KDF over 2 GiB: a small file's header is patched instead.
    const small = await build({ ...options, argon: {} })
    writeFileSync(join(dir, name), patchArgonMemory(small, 2 * 1024 * 1024 * 1024))
    continue
  }
  writeFileSync(join(dir, name), await build(options))
}

// The same KDBX 3.1 file with Twofish named as its cipher (no writer here makes real Twofish).
if (wanted('kdbx3-twofish.kdbx')) {
  const twofish = await build({ version: 3 })
  const aesId = Buffer.from('31c1f2e6bf714350be5805216afc5aff', 'hex')
  twofish.set(Buffer.from('ad68f29f576f4bb9a36ad47af965346c', 'hex'), twofish.indexOf(aesId))
  writeFileSync(join(dir, 'kdbx3-twofish.kdbx'), twofish)
}

if (only.length === 0) writeFileSync(join(dir, 'expected.json'), JSON.stringify(EXPECTED, null, 2) + '\n')

// Sets the Argon2 "M" value of a KDBX 4 header in place and writes the header's new SHA-256 (its
// HMAC no longer matches, but the bound is checked before the key is derived).
function patchArgonMemory(file, memory) {
  const key = Buffer.from('\x05\x01\x00\x00\x00M\x08\x00\x00\x00', 'latin1')
  const at = file.indexOf(key)
  if (at < 0) throw new Error('no M parameter')
  file.writeBigUInt64LE(BigInt(memory), at + key.length)
  const end = headerEnd(file)
  createHash('sha256').update(file.subarray(0, end)).digest().copy(file, end)
  return file
}

function headerEnd(file) {
  let at = 12
  for (;;) {
    const id = file[at]
    const size = file.readUInt32LE(at + 1)
    at += 5 + size
    if (id === 0) return at
  }
}
