#!/bin/sh
# Installs what the benchmarks compare against (not needed to build or test).
set -e
if dpkg -s libcgal-dev >/dev/null 2>&1; then exit 0; fi
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libcgal-dev
