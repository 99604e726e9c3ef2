# shellcheck shell=bash
# The command line of the scripts under tools/, which take operands only.
# Sourced by them; not run on its own.
#
#   command_line "OPERANDS" MIN MAX "$@"
#
# --help or -h prints "usage: SCRIPT OPERANDS" and the first paragraph of
# the script's header comment on standard output and exits 0. An option, a
# missing operand (named by its word in OPERANDS) or an extra one is named
# on standard error, with the usage line, and exits 2. Nothing else is
# checked here: correct operands go through untouched.
command_line() {
    local operands=$1 min=$2 max=$3 name arg line missing problem=""
    shift 3
    name=$(basename "$0")
    for arg in "$@"; do
        [ "$arg" = --help ] || [ "$arg" = -h ] || continue
        echo "usage: $name $operands"
        while IFS= read -r line; do
            case $line in
                '#!'*) ;;
                '#') break ;;
                '# '*) echo "  ${line#\# }" ;;
                *) break ;;
            esac
        done < "$0"
        exit 0
    done
    for arg in "$@"; do
        case $arg in -?*) problem="unknown option $arg"; break ;; esac
    done
    if [ -z "$problem" ] && [ $# -lt "$min" ]; then
        local words
        read -r -a words <<< "$operands"
        missing=${words[$#]#[}
        problem="missing ${missing%]}"
    elif [ -z "$problem" ] && [ $# -gt "$max" ]; then
        problem="extra argument ${*:max+1:1}"
    fi
    if [ -n "$problem" ]; then
        echo "$name: $problem" >&2
        echo "usage: $name $operands" >&2
        exit 2
    fi
}
