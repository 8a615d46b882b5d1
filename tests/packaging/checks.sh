# What the packaging tests share, sourced: a temporary folder $tmp removed at the end, fail to
# count a failure and say it, finish to end with the count or the closing word.
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# finish TEXT: fails when anything failed, otherwise says TEXT.
finish() {
  if ((failures)); then
    echo "$failures failed"
    exit 1
  fi
  echo "$1"
  exit 0
}
