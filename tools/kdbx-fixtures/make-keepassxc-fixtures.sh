#!/usr/bin/env bash
# tools/kdbx-fixtures/make-keepassxc-fixtures.sh DIR: writes the KeePassXC-made KDBX fixtures
# into DIR with Debian's keepassxc-cli (apt-get install keepassxc), used for making them only:
# keepass-export.xml (the content of content.mjs as KeePass's XML export) imported as a KDBX 4
# database with KeePassXC's defaults (AES-256, Argon2d at the shortest decryption time), once
# with the password and once with a new key file (KeePassXC writes the XML 2.0 form).
set -euo pipefail
cd "$(dirname "$0")"
dir=$1
password='correct horse 电池'
rm -f "$dir/keepassxc-argon2d-aes.kdbx" "$dir/keepassxc-keyfile.kdbx" "$dir/keys/keepassxc.keyx"
printf '%s\n%s\n' "$password" "$password" |
  keepassxc-cli import -q -p -t 100 keepass-export.xml "$dir/keepassxc-argon2d-aes.kdbx"
printf '%s\n%s\n' "$password" "$password" |
  keepassxc-cli import -q -p -t 100 --set-key-file "$dir/keys/keepassxc.keyx" \
    keepass-export.xml "$dir/keepassxc-keyfile.kdbx"
