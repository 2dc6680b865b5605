#!/bin/sh
# Installs what the benchmarks compare against (not needed to build or test):
# CGAL's edge collapse (its Garland-Heckbert policies need Eigen) and
# Assimp's command-line tool.
set -e
missing=""
for package in libcgal-dev libeigen3-dev assimp-utils; do
  dpkg -s "$package" >/dev/null 2>&1 || missing="$missing $package"
done
if [ -z "$missing" ]; then exit 0; fi
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
