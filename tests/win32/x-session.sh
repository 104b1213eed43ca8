# Sourced by the window checks under Wine: an X server of their own (Xvfb) and the helpers to
# find, drive and photograph windows by their titles. Needs $work (a folder of the run).
#
# Without a window manager nobody gives the X focus to a window: the keyboard reaches the window
# under the pointer, or none. So every key goes to a window only after the helpers have given it
# the focus and seen that it holds it. Wine may make a window anew while it starts, and a box may
# go between its search and its use: the helpers find a window by its title anew whenever its id
# failed (an X error such as BadWindow), and every wait has a deadline.

x_pid=""
# Where a failure leaves its screenshot (the log names the file).
x_failures="${VELQUINT_WINDOWS_FAILURES:-${TMPDIR:-/tmp}/velquint-wine-windows}"

# start_x: an Xvfb of its own, on a display it chose itself once it is ready (a display it took
# from a list could go to another run between the look and the start); DISPLAY is set to it.
start_x() {
  local display="" end=$((SECONDS + 60))
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  x_pid=$!
  while ((SECONDS < end)) && [[ -z $display ]] && kill -0 "$x_pid" 2>/dev/null; do
    sleep 0.1
    display="$(cat "$work/display")"
  done
  if [[ -z $display ]]; then
    echo "Xvfb did not start: $(tail -n 3 "$work/xvfb.log")" >&2
    stop_x
    return 1
  fi
  export DISPLAY=":$display"
}

stop_x() {
  if [[ -n $x_pid ]]; then
    kill "$x_pid" 2>/dev/null || true
    wait "$x_pid" 2>/dev/null || true
    x_pid=""
  fi
}

# x_dump WHAT: into the log, what the screen showed when WHAT went wrong: the visible windows
# with their titles and places, the hidden ones of a title, the window holding the focus, and a
# screenshot kept in $x_failures.
x_dump() {
  local file id
  mkdir -p "$x_failures"
  file="$x_failures/$(date +%Y%m%d-%H%M%S)-$$-$RANDOM.png"
  echo "--- the screen when '$1' failed ---"
  for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    echo "  window $id '$(xdotool getwindowname "$id" 2>/dev/null)' $(xwininfo -id "$id" 2>/dev/null |
      sed -n 's/^ *-geometry //p')"
  done
  xwininfo -root -children 2>/dev/null | grep -v '(has no name)' | sed -n 's/^ *\(0x[0-9a-f]* ".*"\):.*/  hidden or shown: \1/p'
  echo "  focus: $(xdotool getwindowfocus -f 2>/dev/null || echo none)"
  xwd -silent -root | xwdtopnm 2>/dev/null | pnmtopng >"$file" 2>/dev/null && echo "  screenshot: $file"
  echo "---"
}

# visible ID: status 0 while that window exists and is shown.
visible() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# find_window TITLE-REGEX: the id of the visible window of that title now, or status 1.
find_window() {
  local id
  id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1)"
  [[ -n $id ]] && echo "$id"
}

# wait_window TITLE-REGEX [SECONDS]: the id of the visible window of that title once the same
# one was seen twice half a second apart (Wine may show a window and make it anew while it
# starts), or nothing (status 1) when none came in time.
wait_window() {
  local id seen="" end=$((SECONDS + ${2:-60}))
  while ((SECONDS < end)); do
    id="$(find_window "$1")" || id=""
    if [[ -n $id && $id == "$seen" ]] && visible "$id"; then
      echo "$id"
      return 0
    fi
    seen=$id
    sleep 0.5
  done
  return 1
}

# wait_closed ID [SECONDS]: status 0 once that window is gone or hidden.
wait_closed() {
  local end=$((SECONDS + ${2:-30}))
  while ((SECONDS < end)); do
    visible "$1" || return 0
    sleep 0.2
  done
  return 1
}

# wait_gone TITLE-REGEX [SECONDS]: status 0 once no visible window has that title.
wait_gone() {
  local end=$((SECONDS + ${2:-30}))
  while ((SECONDS < end)); do
    find_window "$1" >/dev/null || return 0
    sleep 0.25
  done
  return 1
}

# focus_id ID [SECONDS]: gives that window the keyboard and waits until the X server says it has
# it; status 1 when the window went or did not take it in time.
focus_id() {
  local end=$((SECONDS + ${2:-15})) now
  while ((SECONDS < end)); do
    visible "$1" || return 1
    xdotool windowfocus "$1" 2>/dev/null || true
    for _ in 1 2 3 4 5; do
      now="$(xdotool getwindowfocus -f 2>/dev/null)" || now=""
      [[ $now == "$1" ]] && return 0
      sleep 0.1
    done
  done
  return 1
}

# focus TITLE-REGEX [SECONDS]: the keyboard goes to the visible window of that title from now on;
# found anew when it went between its search and its focus. Status 1 (and a dump) when none held
# the focus in time.
focus() {
  local id end=$((SECONDS + ${2:-30}))
  while ((SECONDS < end)); do
    id="$(find_window "$1")" && focus_id "$id" 5 && return 0
    sleep 0.25
  done
  x_dump "the focus to '$1'"
  return 1
}

# keys KEY…: pressed one after the other, as a person would, into the window that has the focus.
keys() {
  local key
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.1
  done
}

# keys_to TITLE-REGEX KEY…: the keys into that window, once it has the focus.
keys_to() {
  local title=$1
  shift
  focus "$title" && keys "$@"
}

type_text() { xdotool type --delay 30 "$1"; }

# click TITLE-REGEX X Y: a left click at the client coordinates of the window of that title, which
# then has the keyboard too.
click() {
  local id end=$((SECONDS + 30))
  while ((SECONDS < end)); do
    if id="$(find_window "$1")" && focus_id "$id" 5 &&
      xdotool mousemove --window "$id" "$2" "$3" 2>/dev/null && visible "$id"; then
      xdotool click 1
      sleep 0.2
      return 0
    fi
    sleep 0.25
  done
  x_dump "a click into '$1'"
  return 1
}

# window_size TITLE-REGEX: WIDTH and HEIGHT of the window of that title, as shell assignments.
window_size() {
  local id size end=$((SECONDS + 30))
  while ((SECONDS < end)); do
    if id="$(find_window "$1")" && size="$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)"; then
      grep -E '^(WIDTH|HEIGHT)=' <<<"$size"
      return 0
    fi
    sleep 0.25
  done
  return 1
}

# confirm BOX-ID: Enter into that box until it is gone. A box shown a moment ago may not yet take
# the key: Enter again only while the box is still there. Status 1 (and a dump) when it stayed.
confirm() {
  local attempt
  for attempt in 1 2 3 4; do
    visible "$1" || return 0
    focus_id "$1" 10 || { visible "$1" && continue; return 0; }
    xdotool key Return
    wait_closed "$1" $((5 + 5 * attempt)) && return 0
  done
  x_dump "Enter into the box $1"
  return 1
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
