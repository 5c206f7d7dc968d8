#!/usr/bin/env bash
# Installs what is missing, builds the reader and the sample issue, and opens it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/bin/tavro ] && [ -f build/issue/articles.dat ]; then
  cd build/issue && exec ../bin/tavro
fi
exec build/bin/tavro-tool --help
