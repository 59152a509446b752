# Sourced by the with-*.sh wrappers (a command run beside a display server of
# their own): their options, read in one place. The command stays in the
# wrapper's own "$@": it is never copied, so its words reach it as given.
#   size=1280x800            # the wrapper's defaults
#   wrapper_options "--size" "$@"
#   shift "$wrapper_used"    # "$@" is the command now
#
# wrapper_options TAKES ARGS...: TAKES lists the options the wrapper takes
# (--size WxH, --no-wm). Sets `size` and `wm` (0 after --no-wm) and
# `wrapper_used`, how many of ARGS were options (a "--" that ends them
# included). No command, an option the wrapper does not take, or a size that
# is not WxH ends the wrapper with its usage line and status 2.
wrapper_options() {
  local takes=" $1 " usage="usage: ${0##*/}"
  shift
  [[ $takes == *" --no-wm "* ]] && usage+=" [--no-wm]"
  [[ $takes == *" --size "* ]] && usage+=" [--size WxH]"
  usage+=" [--] COMMAND [ARGS...]"
  wrapper_used=0
  while (($# > 0)); do
    case $1 in
      --)
        wrapper_used=$((wrapper_used + 1))
        shift
        break
        ;;
      --size)
        if [[ $takes != *" --size "* || $# -lt 2 || ! ${2:-} =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]]; then
          echo "$usage" >&2
          exit 2
        fi
        size=$2
        wrapper_used=$((wrapper_used + 2))
        shift 2
        ;;
      --no-wm)
        [[ $takes == *" --no-wm "* ]] || { echo "$usage" >&2; exit 2; }
        wm=0
        wrapper_used=$((wrapper_used + 1))
        shift
        ;;
      -*)
        echo "$usage" >&2
        exit 2
        ;;
      *) break ;;
    esac
  done
  (($# > 0)) || { echo "$usage" >&2; exit 2; }
}
