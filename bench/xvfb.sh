# Sourced by the benchmark scripts: a private Xvfb for the real window.
#   start_private_xvfb SCRATCH_DIR   starts it, exports DISPLAY, sets xvfb_pid
# The caller kills "$xvfb_pid" when done.
start_private_xvfb() {
  : >"$1/display"
  # -noreset: the server would reset whenever its last client leaves, refusing the next
  # game started meanwhile.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$1/display" >"$1/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 200); do grep -q '[0-9]' "$1/display" && break; sleep 0.05; done
  local display
  display=$(tr -dc '0-9' <"$1/display")
  [ -n "$display" ] || { echo "Xvfb did not start: $(cat "$1/xvfb.log")" >&2; exit 1; }
  export DISPLAY=":$display"
}
