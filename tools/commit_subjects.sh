#!/usr/bin/env bash
# Fails when a commit made since the commit-message rule was written down (HACKING.md)
# has a subject of more than 72 characters. Older commits are history and stay as they
# are. Skips (77) outside a git checkout or in a shallow clone without that commit.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The first commit held to the rule.
since=5fffbfe
if ! git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "commit_subjects: not a git checkout, nothing to check"
  exit 77
fi
if ! git -C "$root" cat-file -e "$since^{commit}" 2>/dev/null; then
  echo "commit_subjects: commit $since is not in this clone (shallow?), nothing to check"
  exit 77
fi
bad=0
while IFS=' ' read -r hash subject; do
  length=$(printf '%s' "$subject" | wc -m)
  if [ "$length" -gt 72 ]; then
    echo "commit_subjects: $hash has a subject of $length characters (at most 72): $subject" >&2
    bad=1
  fi
done < <(git -C "$root" log --no-merges --format='%h %s' "$since^..HEAD")
[ $bad -eq 0 ] && echo "commit_subjects: every subject since $since is at most 72 characters"
exit $bad
