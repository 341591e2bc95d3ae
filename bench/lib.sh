# Shared by bench/run and bench/syscalls: the shells to compare and the
# work folders the workloads run in. Sourced, not run.

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The shells, as "name command" lines: dossh and dash always, the others
# when they are installed.
find_shells() {
    local dossh=$1
    [[ -x $dossh ]] || { echo "bench: no shell at $dossh (build it first)" >&2; exit 2; }
    local dash=${DASH:-$(command -v dash || true)}
    [[ -n $dash && -x $dash ]] || { echo "bench: dash is needed for the comparison" >&2; exit 2; }
    shells=("dossh $dossh" "dash $dash")
    # An older build of dossh, measured in the same runs (BENCH_BASELINE).
    if [[ -n ${BENCH_BASELINE:-} ]]; then
        [[ -x $BENCH_BASELINE ]] || { echo "bench: no baseline shell at $BENCH_BASELINE" >&2; exit 2; }
        shells+=("before $(realpath "$BENCH_BASELINE")")
    fi
    if [[ -z ${BENCH_ONLY_DASH:-} ]]; then
        local bash_path busybox_path mksh_path
        bash_path=$(command -v bash || true)
        busybox_path=$(command -v busybox || true)
        mksh_path=$(command -v mksh || true)
        [[ -z $bash_path ]] || shells+=("bash $bash_path --posix")
        if [[ -n $busybox_path ]] && "$busybox_path" ash -c : 2>/dev/null; then
            shells+=("ash $busybox_path ash")
        fi
        [[ -z $mksh_path ]] || shells+=("mksh $mksh_path")
    fi
}

# The workloads: every *.sh here, or those named in BENCH_ONLY (blank
# separated names without .sh).
list_workloads() {
    local script
    for script in "$bench_dir"/*.sh; do
        local name
        name=$(basename "$script" .sh)
        [[ $name == lib ]] && continue
        if [[ -n ${BENCH_ONLY:-} && " $BENCH_ONLY " != *" $name "* ]]; then continue; fi
        echo "$name"
    done
}

# What a workload's "# fixture:" line asks for, made in its folder. The
# names are lower case, so that every shell sorts them alike.
make_fixture() {
    local kind=$1 dir=$2 i
    case $kind in
        glob)
            (cd "$dir" && for i in $(seq -w 0 999); do : > "f0$i.txt"; done &&
                for i in $(seq -w 0 799); do : > "f0$i.dat"; done &&
                for l in a b c d e; do for i in $(seq -w 0 39); do : > "$l$i.log"; done; done)
            ;;
        data)
            awk 'BEGIN {
                split("add del show list rm add other show", kinds, " ")
                for (i = 0; i < 2000; i++) printf "%s name%d %d\n", kinds[i % 8 + 1], i, i * 7 % 100
            }' > "$dir/data.txt"
            awk 'BEGIN { for (i = 0; i < 2000; i++) printf "k%d:v%d:rest of %d\n", i, i, i }' > "$dir/colons.txt"
            ;;
    esac
}

# A folder per workload below $1, with the script and its fixture. dossh
# sees the folder as drive C: (DOSSH_DRIVES is unset for the runs).
prepare_work() {
    local work=$1 name
    for name in $(list_workloads); do
        mkdir -p "$work/$name"
        cp "$bench_dir/$name.sh" "$work/$name/"
        local kind
        kind=$(sed -n 's/^# fixture: *//p' "$bench_dir/$name.sh")
        if [[ -n $kind ]]; then make_fixture "$kind" "$work/$name"; fi
    done
}

# Output of one run with CR LF turned into LF.
run_output() {
    local dir=$1 out=$2
    shift 2
    (cd "$dir" && env -u DOSSH_DRIVES "$@" > "$out.raw" 2>&1) || true
    tr -d '\r' < "$out.raw" > "$out"
    rm -f "$out.raw"
}
