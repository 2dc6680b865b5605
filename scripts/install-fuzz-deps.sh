#!/bin/sh
# Installs what the fuzz preset needs (not needed to build or test): clang
# and its runtime libraries, which hold libFuzzer and the sanitizers.
set -e
missing=""
for package in clang libclang-rt-14-dev; do
  dpkg -s "$package" >/dev/null 2>&1 || missing="$missing $package"
done
if [ -z "$missing" ]; then exit 0; fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
