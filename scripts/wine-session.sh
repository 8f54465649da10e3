# Sourced: starts a private Xvfb display and a persistent wineserver for the
# project's prefix, and stops both by pid. Wine's helper processes (services,
# winedevice, explorer) must not be born inside ctest, or they inherit its
# output pipe and ctest waits for them forever: a warm-up program creates a
# window first, with its output sent to /dev/null.

# Starts Xvfb on the first free display from :90 (or from $1) and exports
# DISPLAY and TAPWISE_XVFB_PID. A display is taken when no lock file is here
# and no server answers on it: one started in another /tmp (a chroot, a
# container) leaves no lock here but holds the display's abstract socket, and
# a server of ours that lost that race is seen to have ended.
xvfb_start() {
  local n i
  for n in $(seq "${1:-90}" 250); do
    [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] && continue
    xdpyinfo -display :$n >/dev/null 2>&1 && continue
    Xvfb :$n -screen 0 ${TAPWISE_SCREEN:-1280x1024x24} -nolisten tcp </dev/null >/dev/null 2>&1 &
    TAPWISE_XVFB_PID=$!
    for i in $(seq 1 50); do
      kill -0 $TAPWISE_XVFB_PID 2>/dev/null || break
      if xdpyinfo -display :$n >/dev/null 2>&1 && kill -0 $TAPWISE_XVFB_PID 2>/dev/null; then
        export DISPLAY=:$n
        return 0
      fi
      sleep 0.1
    done
    kill $TAPWISE_XVFB_PID 2>/dev/null
    TAPWISE_XVFB_PID=
  done
  return 1
}

wine_session_start() {
  xvfb_start || return 1
  wineserver -p </dev/null >/dev/null 2>&1
  local warmup=${1:-build/win/tests/support/wine_warmup.exe}
  if [ -f "$warmup" ]; then
    cmake/wine-run.sh "$warmup" </dev/null >/dev/null 2>&1
  else
    cmake/wine-run.sh cmd /c exit </dev/null >/dev/null 2>&1
  fi
  return 0
}

wine_session_stop() {
  wineserver -k </dev/null >/dev/null 2>&1
  wineserver -w </dev/null >/dev/null 2>&1
  if [ -n "${TAPWISE_XVFB_PID:-}" ]; then
    kill $TAPWISE_XVFB_PID 2>/dev/null
    wait $TAPWISE_XVFB_PID 2>/dev/null
    TAPWISE_XVFB_PID=
  fi
}
