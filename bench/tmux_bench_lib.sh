# Shared by the tmux timing scripts, after tests/e2e/tmux_lib.sh.

# wait_stable FILE: until FILE has not grown for 300 ms; prints its size.
wait_stable() {
    local size last=-1 still=0
    while ((still < 15)); do
        size="$(stat -c %s "$1" 2>/dev/null || echo 0)"
        if [ "$size" = "$last" ]; then still=$((still + 1)); else still=0; fi
        last="$size"
        sleep 0.02
    done
    echo "$size"
}

run_dir() {
    local d="$E2E_DIR/$1"
    mkdir -p "$d"
    echo "$d"
}
