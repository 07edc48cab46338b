# Shared by the CI scripts (sourced): step headings with the time since the
# run began, checks that say which one failed, and clean-ups run at the end.

# A script called from another goes on with its caller's clock.
SECONDS=${CROPCOST_CI_SECONDS:-$SECONDS}

# Shared two-core machines; set it to use more.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-2}"

step() {
  echo
  echo "=== $* (at ${SECONDS}s)"
}

# Runs a check; on failure says which one.
expect() {
  "$@" || { echo "check failed: $*" >&2; exit 1; }
}

# The man page renders with no warning.
man_warnings() {
  LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 "$@" 2>&1 >/dev/null
}

cleanups=()
cleanup() {
  local c
  for c in "${cleanups[@]}"; do eval "$c"; done
}
trap cleanup EXIT
