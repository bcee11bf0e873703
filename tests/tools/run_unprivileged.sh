#!/usr/bin/env bash
# Runs a test command as an unprivileged user. Permission tests mean nothing as root (root lists and
# searches every folder), and CI runs as root: there the command runs as "nobody" through setpriv.
# QUELSTOR_REQUIRE_UNPRIVILEGED tells the tests to fail instead of skipping when they still see root.
set -euo pipefail
export QUELSTOR_REQUIRE_UNPRIVILEGED=1
if [ "$(id -u)" -ne 0 ]; then exec "$@"; fi
exec setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all -- "$@"
