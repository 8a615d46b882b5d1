# Bash completion for tavi, tavi-convert, tavi-hpgl, tavi-quantify and tavi-batch, installed under
# each of their names.
#
# Each program's options are one table, one line an option: the option, then what follows it:
#   -     nothing (a switch)
#   file  a file name
#   dir   a directory
#   text  a value that cannot be guessed
#   any other words: the values it takes

_tavi_options=(
  "--headless -"
  "--keys file"
  "--screen file"
  "--drive text"
  "--adapter vga ega ega64 cga none"
  "--clock text"
  "--plotter file"
  "--plot-picture file"
  "--recorder file"
  "--keep-scans dir"
  "--seed text"
  "--sim-sample nitroxide-dpph nitroxide dpph"
  "--sim-console text"
  "--power-series text"
  "--modulation-series text"
  "--temperature-series text"
  "--kinetics-interval text"
  "--board sim ports comedi comedi-sim"
  "--daq file"
  "--list-daq file"
  "--fast-scan-cpu text"
  "--web text"
  "--web-token text"
  "--help -"
  "--version -"
)

_tavi_convert_options=(
  "--array text"
  "--axis index field g"
  "--scale -"
  "--part real imag abs"
  "--scans text"
  "--help -"
  "--version -"
)

# The kinds of file tavi-convert reads and writes, by extension: what a file operand completes.
_tavi_convert_kinds="fls|flg|fgg|img|asc|dsc|dta|par|spc|csv"

_tavi_hpgl_options=(
  "--fit -"
  "--help -"
  "--version -"
)

_tavi_quantify_options=(
  "--standard file"
  "--spins text"
  "--calibration file"
  "--make-calibration file"
  "--calibration-name text"
  "--points text"
  "--end-points text"
  "--gain text"
  "--scans text"
  "--conversion-time text"
  "--time-constant text"
  "--power text"
  "--modulation text"
  "--q text"
  "--temperature text"
  "--spin text"
  "--tube-diameter text"
  "--fill-height text"
  "--standard-gain text"
  "--standard-scans text"
  "--standard-conversion-time text"
  "--standard-time-constant text"
  "--standard-power text"
  "--standard-modulation text"
  "--standard-q text"
  "--standard-temperature text"
  "--standard-spin text"
  "--standard-tube-diameter text"
  "--standard-fill-height text"
  "--g-form g/2 g^2"
  "--profile file"
  "--saturates -"
  "--half-saturation text"
  "--inhomogeneity text"
  "--volume text"
  "--csv -"
  "--help -"
  "--version -"
)

_tavi_batch_options=(
  "--out dir"
  "--jobs text"
  "--shard text"
  "--picture svg png none"
  "--help -"
  "--version -"
)

# _tavi_complete TABLE OPERANDS: completes the word under the cursor from the option table named
# TABLE; a word that is no option's value is an option, or a file name where OPERANDS is file.
_tavi_complete() {
  local cur prev words cword
  _init_completion || return
  local -n table=$1
  local entry option kind
  for entry in "${table[@]}"; do
    read -r option kind <<<"$entry"
    [[ $prev == "$option" ]] || continue
    case $kind in
      -) break ;;
      file) _filedir ;;
      dir) _filedir -d ;;
      text) ;;
      *) mapfile -t COMPREPLY < <(compgen -W "$kind" -- "$cur") ;;
    esac
    return
  done
  if [[ $cur == -* || $2 == none ]]; then
    local options=("${table[@]%% *}")
    mapfile -t COMPREPLY < <(compgen -W "${options[*]}" -- "$cur")
  elif [[ $2 == file ]]; then
    _filedir
  else
    _filedir "$2"
  fi
}

_tavi() { _tavi_complete _tavi_options none; }
_tavi_convert() { _tavi_complete _tavi_convert_options "$_tavi_convert_kinds"; }
_tavi_hpgl() { _tavi_complete _tavi_hpgl_options file; }
_tavi_quantify() { _tavi_complete _tavi_quantify_options file; }
_tavi_batch() { _tavi_complete _tavi_batch_options file; }

complete -F _tavi tavi
complete -F _tavi_convert tavi-convert
complete -F _tavi_hpgl tavi-hpgl
complete -F _tavi_quantify tavi-quantify
complete -F _tavi_batch tavi-batch
