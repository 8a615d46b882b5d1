#!/usr/bin/env bash
# The house's floors: every include of the program's sources reaches down a floor or stays on its
# own, never up. From the ground: the physical constants and the platform's services; its
# backends (headless, sdl); the card's driver and the simulated hardware; core; the data file's
# layout, which the file menu and the converter share; the subsystems, which may use one another,
# except that the readers of other programs' files (interchange) stay below the file menu (files)
# that uses them; the web view over them; the file that attaches them; the launcher.
# Nothing in src/ includes the tools or the tests.
# Prints each include that reaches up and fails if there is one.
set -euo pipefail
src="${1:?usage: floors.sh SRC_DIR}"
cd "$src"

# The rooms a room may include, by the room's folder under src/ (or the top-level file).
allowed() {
  local services="platform/clock platform/files platform/input platform/ports platform/screen"
  services+=" platform/serial platform/snapshots platform/status platform/text platform/daq platform/errors.h"
  services+=" platform/platform.h"
  services+=" physics"
  local subsystems="acquisition analysis display files interchange manipulation parameters plotting"
  case "$1" in
    platform/headless | platform/sdl) echo "$services $1" ;;
    platform/*) echo "$services" ;;
    physics) echo "physics" ;;
    board) echo "$services board" ;;
    simulator) echo "$services simulator" ;;
    core) echo "$services board core" ;;
    datafile) echo "$services board core datafile" ;;
    interchange) echo "$services board core datafile ${subsystems/files /}" ;;
    acquisition | analysis | display | files | manipulation | parameters | plotting)
      echo "$services board core datafile $subsystems" ;;
    subsystems) echo "$services board core datafile $subsystems subsystems.h" ;;
    web) echo "$services board core datafile $subsystems web" ;;
    launcher)
      echo "$services platform/headless platform/sdl board simulator core datafile $subsystems web"
      echo "subsystems.h launcher" ;;
    *) echo "" ;;
  esac
}

room_of() {
  case "$1" in
    platform/*/*) echo "${1%/*}" ;;
    platform/*) echo "platform/top" ;;
    subsystems.*) echo "subsystems" ;;
    main.cpp | launcher/*) echo "launcher" ;;
    */*) echo "${1%%/*}" ;;
    *) echo "unknown" ;;
  esac
}

status=0
while IFS= read -r file; do
  room="$(room_of "$file")"
  rooms="$(allowed "$room")"
  if [ -z "$rooms" ]; then
    echo "$file: not in a room of the house"
    status=1
    continue
  fi
  while IFS= read -r included; do
    ok=""
    for r in $rooms; do
      case "$included" in "$r" | "$r"/*) ok=1 ;; esac
    done
    if [ -z "$ok" ]; then
      echo "$file includes \"$included\": a floor up, or outside the program"
      status=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)
[ "$status" = 0 ] && echo "Every include of $src reaches down or stays on its floor."
exit "$status"
