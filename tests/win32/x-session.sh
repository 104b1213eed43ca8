# Sourced by the window checks under Wine: an X server of their own (Xvfb) and the helpers to
# find, drive and photograph windows by their titles. Needs $work (a folder of the run).

x_pid=""
# start_x: Xvfb on the first free display from :90 on; DISPLAY is set to it.
start_x() {
  local display
  for display in $(seq 90 199); do
    [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]] && continue
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    x_pid=$!
    for _ in $(seq 50); do
      [[ -e /tmp/.X11-unix/X$display ]] && break
      kill -0 "$x_pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$x_pid" 2>/dev/null && [[ -e /tmp/.X11-unix/X$display ]]; then
      export DISPLAY=":$display"
      return 0
    fi
    x_pid=""  # another server took the display meanwhile: the next one
  done
  echo "no free X display" >&2
  return 1
}

stop_x() {
  if [[ -n $x_pid ]]; then
    kill "$x_pid" 2>/dev/null || true
    wait "$x_pid" 2>/dev/null || true
    x_pid=""
  fi
}

# wait_window TITLE-REGEX [SECONDS]: the id of the first visible window of that title, or
# nothing (status 1) when none came in time.
wait_window() {
  local id
  for _ in $(seq $((${2:-60} * 4))); do
    id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)"
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.25
  done
  return 1
}

# wait_gone TITLE-REGEX [SECONDS]: status 0 once no visible window has that title.
wait_gone() {
  for _ in $(seq $((${2:-30} * 4))); do
    [[ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ]] && return 0
    sleep 0.25
  done
  return 1
}

# focus WINDOW: the keyboard goes to that window from now on.
focus() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  sleep 0.3
}

# keys KEY…: pressed one after the other, as a person would, with time for the program between.
keys() {
  local key
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.15
  done
}

type_text() { xdotool type --delay 40 "$1"; sleep 0.2; }

# click WINDOW X Y: a left click at the window's client coordinates.
click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.3
}

# shot FILE [WINDOW]: a PNG of the window, or of the screen cropped to what is not its
# background.
shot() {
  if [[ -n ${2:-} ]]; then
    xwd -silent -id "$2" | xwdtopnm 2>/dev/null | pnmtopng >"$1"
  else
    xwd -silent -root | xwdtopnm 2>/dev/null | pnmcrop -quiet 2>/dev/null | pnmtopng >"$1"
  fi
}
