#!/bin/sh
# with_hosts_file.sh HOSTS COMMAND [ARGUMENT...]
# Runs COMMAND in a network namespace and a mount namespace of its own (needs root), in which
# /etc/hosts is the file HOSTS and no resolver is configured: every name a test looks up comes from
# that file, and a name the file lacks fails without any query leaving the machine.
set -eu
hosts=$1
shift
exec unshare --net --mount --propagation private sh -c '
  ip link set lo up
  mount --bind "$0" /etc/hosts
  mount --bind /dev/null /etc/resolv.conf
  exec "$@"' "$hosts" "$@"
