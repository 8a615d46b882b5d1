#!/usr/bin/env bash
# The four programs' command lines as a user meets them: --help and --version on standard
# output with status 0, no line wider than 80 columns; a wrong command line named on one line of
# standard error with a pointer to --help, status 2; every option --help lists is in the
# program's manual page and in its bash completion, and nothing else is; the manual pages render
# without a warning.
# Prints each failure and fails if there is one.
set -uo pipefail
build="${1:?usage: command_lines.sh BUILD_DIR SOURCE_DIR VERSION [GIT_DESCRIPTION]}"
source_dir="${2:?}"
version="${3:?}"
described="${4-}"
source "$(dirname "$0")/checks.sh"

# run PROGRAM ARGS...: the status, standard output and standard error of one run.
run() {
  "$build/$1" "${@:2}" >"$tmp/out" 2>"$tmp/err" </dev/null
  status=$?
}

programs=(tavi tavi-convert tavi-hpgl tavi-quantify)
# tavi-batch is built with the Python module.
[[ -x $build/tavi-batch ]] && programs+=(tavi-batch)
for p in "${programs[@]}"; do
  run "$p" --help
  [[ $status == 0 ]] || fail "$p --help: status $status"
  [[ -s $tmp/err ]] && fail "$p --help wrote to standard error: $(<"$tmp/err")"
  [[ $(head -n1 "$tmp/out") == "usage: $p "* ]] || fail "$p --help does not start with its usage"
  awk -v p="$p" 'length > 80 { print "FAIL: " p " --help: a line wider than 80 columns: " $0 }' "$tmp/out" |
    grep . && fail "$p --help is wider than a terminal"
  cp "$tmp/out" "$tmp/$p.help"

  expected="$p $version${described:+ (git $described)}"
  run "$p" --version
  [[ $status == 0 ]] || fail "$p --version: status $status"
  [[ -s $tmp/err ]] && fail "$p --version wrote to standard error: $(<"$tmp/err")"
  [[ $(<"$tmp/out") == "$expected" && $(wc -l <"$tmp/out") == 1 ]] ||
    fail "$p --version: '$(<"$tmp/out")', not '$expected'"
done

# Wrong command lines: the program, its arguments, the one line it writes on standard error.
while IFS='|' read -r p args message; do
  read -ra argv <<<"$args"
  run "$p" "${argv[@]}"
  line="$p: $message; see '$p --help'"
  [[ $status == 2 ]] || fail "$p $args: status $status, not 2"
  [[ -s $tmp/out ]] && fail "$p $args wrote to standard output"
  [[ $(<"$tmp/err") == "$line" && $(wc -l <"$tmp/err") == 1 ]] ||
    fail "$p $args: standard error '$(<"$tmp/err")', not '$line'"
done <<'CASES'
tavi|--no-such-option|unknown option --no-such-option
tavi|--help --no-such-option|unknown option --no-such-option
tavi|--seed x|--seed wants a whole number, not x
tavi|--sim-sample x|--sim-sample wants nitroxide-dpph, nitroxide, dpph, not x
tavi|--sim-sample nitroxide,decay=-1|--sim-sample decay must be from 0 to 1000 per s, not -1
tavi|--sim-sample dpph,inhomogeneity=x|--sim-sample inhomogeneity wants a number, not 'x'
tavi|--sim-sample dpph,tau=1|--sim-sample unknown property 'tau' (decay, half-saturation, inhomogeneity)
tavi|--kinetics-interval 0.5|--kinetics-interval wants seconds from 1 to 86400, not 0.5
tavi|--power-series 1,2 --kinetics-interval 60|--kinetics-interval: one series a run
tavi|--temperature-series 100,0|--temperature-series: Not above 0 and at most 1000 K: 0
tavi|--headless|--headless needs --keys FILE
tavi|-- --version|unexpected argument --version after --; the program takes only options
tavi-convert|--no-such-option|unknown option --no-such-option
tavi-convert|IN.FLS|give one input file and one output file
tavi-convert|IN.FLS OUT.txt|OUT.txt: not a kind this converter writes (.CSV, .DSC or .DTA, .FLS)
tavi-hpgl|--no-such-option|unknown option --no-such-option
tavi-hpgl|IN.PLT|give one HP-GL file and one picture file
tavi-hpgl|IN.PLT OUT.gif|OUT.gif: not a .svg, .png or .pdf picture
tavi-quantify|--no-such-option|unknown option --no-such-option
tavi-quantify|S.FLS|give --standard FILE or --calibration FILE
tavi-quantify|S.FLS --standard T.FLS|--standard wants --spins N
tavi-quantify|S.FLS --calibration C.CAL --q x|--q wants a number from 0 (+- its error), not x
CASES
[[ -x $build/tavi-batch ]] && while IFS='|' read -r p args message; do
  read -ra argv <<<"$args"
  run "$p" "${argv[@]}"
  [[ $status == 2 && $(<"$tmp/err") == "$p: $message; see '$p --help'" ]] ||
    fail "$p $args: status $status, standard error '$(<"$tmp/err")'"
done <<'CASES'
tavi-batch|--no-such-option|unknown option --no-such-option
tavi-batch|RECIPE.toml|give a recipe and at least one file
tavi-batch|--shard 3/2 RECIPE.toml IN.FLS|argument --shard: --shard wants 1 <= K <= N, not 3/2
CASES

# Asked for help, the program runs nothing: options that would not fit together are no matter.
run tavi --headless --help
[[ $status == 0 && $(head -n1 "$tmp/out") == "usage: tavi "* ]] || fail "tavi --headless --help: status $status"

# The options each place lists, one a line, sorted.
help_options() { sed -nE 's/^ +(--[a-z][a-z-]*).*/\1/p' "$tmp/$1.help" | sort -u; }
man_options() {
  groff -man -Tascii -P-cbou "$build/man/$1.1" 2>/dev/null |
    sed -n '/^OPTIONS/,/^[A-Z]/p' | sed -nE 's/^ {7}(--[a-z][a-z-]*).*/\1/p' | sort -u
}
completed_options() {
  bash -c 'source /usr/share/bash-completion/bash_completion && source "$1" || exit 1
           COMP_WORDS=("$2" --) COMP_CWORD=1 COMP_LINE="$2 --" COMP_POINT=${#COMP_LINE}
           function=$(complete -p "$2" | sed -E "s/.*-F ([^ ]+).*/\1/")
           "$function" "$2" -- "$2" && printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$source_dir/packaging/completion.bash" "$1" | sort -u
}
for p in "${programs[@]}"; do
  help_options "$p" >"$tmp/help"
  [[ -s $tmp/help ]] || fail "$p --help lists no option"
  man_options "$p" >"$tmp/man"
  completed_options "$p" >"$tmp/completed"
  diff -u --label "$p --help" --label "$p(1) OPTIONS" "$tmp/help" "$tmp/man" || fail "$p(1) and $p --help list other options"
  diff -u --label "$p --help" --label "$p completion" "$tmp/help" "$tmp/completed" ||
    fail "the completion of $p and $p --help list other options"
done

# The manual pages render without a warning.
for p in "${programs[@]}"; do
  page="$build/man/$p.1"
  [[ -s $page && -s $page.gz ]] || fail "no manual page $page and $page.gz"
  if ! groff -man -ww -z "$page" 2>"$tmp/warnings" || [[ -s $tmp/warnings ]]; then
    fail "$page: $(<"$tmp/warnings")"
  fi
  zcmp -s "$page.gz" "$page" || fail "$page.gz is not $page"
done

finish "The command lines, the manual pages and the completion agree."
