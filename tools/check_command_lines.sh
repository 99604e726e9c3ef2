#!/usr/bin/env bash
# The command lines of the tools (the programs given) and of every script
# under tools/: --help and -h print the usage on standard output and exit 0;
# a wrong argument exits 2 with a message on standard error that names it; a
# missing tree or file is reported, not taken for an empty one; a failure is
# reported on standard error, never on standard output.
set -uo pipefail
. "$(dirname "$0")/command_line.sh"
command_line "QVSTATUS QVDESCRIBE QVDEVLIST QVHOST QVEXPERTRUN ZARPHOST" 6 6 "$@"
here=$(cd "$(dirname "$0")" && pwd)
declare -A tool=([qvstatus]=$1 [qvdescribe]=$2 [qvdevlist]=$3 [qvhost]=$4 [qvexpertrun]=$5 [zarphost]=$6)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# run NAME ARGS...: sets rc, out, err.
run() {
    local name=$1; shift
    "${tool[$name]}" "$@" > "$scratch/out" 2> "$scratch/err"
    rc=$?
    out=$(cat "$scratch/out"); err=$(cat "$scratch/err")
}

for name in "${!tool[@]}"; do
    for help in --help -h; do
        run "$name" $help
        [ "$rc" = 0 ] || fail "$name $help exited $rc"
        [[ "$out" == "usage: $name "* ]] || fail "$name $help printed on standard output: $out"
        [ -z "$err" ] || fail "$name $help wrote to standard error: $err"
    done
done

# Wrong arguments: tool | arguments (one per field, ';'-separated) | what the message must name.
while IFS='|' read -r name args named; do
    IFS=';' read -r -a argv <<< "$args"
    run "$name" "${argv[@]}"
    [ "$rc" = 2 ] || fail "$name ${argv[*]} exited $rc, not 2"
    [[ "$err" == *"$named"* ]] || fail "$name ${argv[*]}: the message does not name '$named': $err"
    [[ "$err" == *usage:* ]] || fail "$name ${argv[*]}: no usage after the message: $err"
    [ -z "$out" ] || fail "$name ${argv[*]} wrote to standard output: $out"
done <<'TABLE'
qvstatus|--verbose|--verbose
qvstatus|-52006;12x|12x
qvstatus||no status code
qvstatus|--check-name|--check-name
qvdescribe|--langage;French;1|--langage
qvdescribe|--language;Klingon;1|Klingon
qvdescribe|--usage;novalue;1|novalue
qvdescribe|0x1G|0x1G
qvdescribe|--nested|--nested needs a value
qvdevlist|--rooot;/tmp|--rooot
qvdevlist|--root|--root needs a value
qvhost|--wait;soon;lib.so|soon
qvhost|--locale|--locale needs a value
qvhost|--verbose;lib.so|--verbose
qvhost|a.so;b.so|b.so
qvhost||no plug-in
qvexpertrun|--dry-run;lib.so;x.config|--dry-run
qvexpertrun|lib.so|given 1
qvexpertrun|--present-module;a.so;b.so|given 2
zarphost|--list;lib.so|--list
zarphost|a.so;b.so|b.so
zarphost||no plug-in
TABLE

# run_script SCRIPT ARGS...: runs tools/SCRIPT from an empty folder of its
# own; sets rc, out, err and made (what it left in that folder).
run_script() {
    local script=$1; shift
    rm -rf "$scratch/cwd" && mkdir "$scratch/cwd" || exit 1
    (cd "$scratch/cwd" && exec "$here/$script" "$@") > "$scratch/out" 2> "$scratch/err"
    rc=$?
    out=$(cat "$scratch/out"); err=$(cat "$scratch/err"); made=$(ls -A "$scratch/cwd")
}

# Every script a user may run, and wrong arguments, which must stop it
# before it does anything: script under tools/ | arguments (';'-separated) |
# what the message must name.
scripts=()
while IFS='|' read -r script args named; do
    scripts+=("$script")
    IFS=';' read -r -a argv <<< "$args"
    run_script "$script" "${argv[@]}"
    [ "$rc" = 2 ] || fail "$script ${argv[*]} exited $rc, not 2"
    [[ "$err" == *"$named"* ]] || fail "$script ${argv[*]}: the message does not name '$named': $err"
    [[ "$err" == *"usage: ${script##*/} "* ]] || fail "$script ${argv[*]}: no usage after the message: $err"
    [ -z "$out" ] || fail "$script ${argv[*]} wrote to standard output: $out"
    [ -z "$made" ] || fail "$script ${argv[*]} made files: $made"
done <<'TABLE'
run.sh|--bogus|unknown option --bogus
run.sh|build;more|extra argument more
statedir.sh||missing DIR
statedir.sh|--root;dir|unknown option --root
statedir.sh|dir;build;more|extra argument more
check_command_lines.sh||missing QVSTATUS
check_command_lines.sh|s;d;l;h;r|missing ZARPHOST
check_command_lines.sh|s;d;l;h;r;z;more|extra argument more
check_standard_output.sh|s;d;l;h;r;z;p|missing BUILD
check_standard_output.sh|s;d;l;h;r;z;p;b;more|extra argument more
check_statedir_session.sh|r;h|missing PLUGIN
check_statedir_session.sh|r;h;p;b;more|extra argument more
installcheck/check_install.sh|build|missing LOADINSTALLED
installcheck/check_install.sh|b;l;s;more|extra argument more
qvdevlist/make_fixture.sh||missing DIR
qvdevlist/make_fixture.sh|-x|unknown option -x
qvdevlist/make_fixture.sh|dir;more|extra argument more
qvdevlist/check_fixture.sh|tool|missing MAKE_FIXTURE
qvdevlist/check_fixture.sh|t;f;more|extra argument more
qvexpertrun/present_module.sh|host;plugin|missing STANDIN_LIBDIR
qvexpertrun/present_module.sh|h;p;l;more|extra argument more
qvexpertrun/present_module.sh|--bogus;h;p;l|unknown option --bogus
qvhost/check_fake_plugin.sh||missing QVHOST
qvhost/check_fake_plugin.sh|t;p;more|extra argument more
TABLE

for script in $(cd "$here" && find . -name '*.sh' -perm -u+x | sed 's|^\./||' | LC_ALL=C sort); do
    [[ " ${scripts[*]} " == *" $script "* ]] || fail "$script is not in the table of scripts"
done
for script in $(printf '%s\n' "${scripts[@]}" | LC_ALL=C sort -u); do
    for help in --help -h; do
        run_script "$script" $help
        [ "$rc" = 0 ] || fail "$script $help exited $rc"
        [[ "$out" == "usage: ${script##*/} "* ]] || fail "$script $help printed on standard output: $out"
        [ -z "$err" ] || fail "$script $help wrote to standard error: $err"
        [ -z "$made" ] || fail "$script $help made files: $made"
    done
done

# A code without a description is a failure: named on standard error, with
# nothing of it on standard output, where the other codes' descriptions stay.
run qvdescribe --share-dir "$here/../standins/share" 1234 -52006
[ "$rc" = 1 ] || fail "qvdescribe of a code without a description exited $rc"
[ "$out" = "-52006 (0xFFFF34DA, English):
The requested resource was not found." ] || fail "qvdescribe printed on standard output: $out"
[[ "$err" == "qvdescribe: no description of 1234 (0x000004D2, English) (status "* ]] ||
    fail "qvdescribe did not report the code without a description on standard error: $err"

# A driver tree that is not there is not an empty one.
run qvdevlist --root "$scratch/absent"
[ "$rc" = 1 ] || fail "qvdevlist --root on a missing folder exited $rc"
[[ "$err" == *"$scratch/absent: No such file or directory"* ]] || fail "qvdevlist missing root: $err"
[[ "$out" != *"no device interfaces"* ]] || fail "qvdevlist listed a missing folder as empty: $out"
touch "$scratch/file"
run qvdevlist --root "$scratch/file"
[ "$rc" = 1 ] && [[ "$err" == *"$scratch/file: not a directory"* ]] || fail "qvdevlist --root on a file: $rc $err"

# Showing a status is a normal answer: its debug line, no report of a caught exception.
run qvstatus -52006
[ "$rc" = 0 ] || fail "qvstatus -52006 exited $rc"
[[ "$out" == *"code:    -52006 (0xFFFF34DA)"* ]] || fail "qvstatus output: $out"
[[ "$err" == *"-52006"* ]] || fail "qvstatus printed no debug line for the status: $err"
[[ "$err" != *"Caught"* ]] || fail "qvstatus reports a caught exception: $err"

[ "$failures" = 0 ] || exit 1
echo "tool command lines: ok"
