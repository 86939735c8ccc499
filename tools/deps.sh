#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test the system.
# Idempotent and quiet when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
while IFS= read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done < tools/apt-packages.txt

# Node may come from another source than Debian; only ask Debian for it when it is absent.
if ! command -v node >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if ((${#missing[@]})); then
  echo "deps: installing ${missing[*]}"
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# UI packages: reinstall only when the lock file changed since the last install.
if [[ -f ui/package-lock.json ]]; then
  stamp=ui/node_modules/.quorla-lock-stamp
  if [[ ! -f "$stamp" ]] || ! cmp -s ui/package-lock.json "$stamp"; then
    echo "deps: npm ci in ui/"
    (cd ui && npm ci --no-audit --no-fund --loglevel=error)
    cp ui/package-lock.json "$stamp"
  fi
fi
