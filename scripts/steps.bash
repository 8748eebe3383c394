# The steps of scripts/test and what each costs, sourced by it:
#   step NAME COMMAND...     runs a step
#   beside NAME COMMAND...   starts one beside the next steps ($beside_pid)
#   join PID                 waits for it and shows its output; its status
#   print_costs              every step's wall time and the processor time
#                            (user and system) of the processes it ran, which
#                            another load on the machine barely changes
costs=()
tick=$(getconf CLK_TCK)
children_ticks() { sed 's/.*) //' /proc/$$/stat | awk '{print $14 + $15}'; }
cost() { costs+=("$(printf '%6s %6s  %s' "$@")"); }

# Steps beside the others, each in a process group and a log of its own,
# timed by /usr/bin/time: pid -> "NAME|LOG|TIMES".
declare -A beside_steps=()
beside_counted=" "
step() {
  local name=$1 start=$SECONDS ticks pid running=" "
  shift
  echo "== $name"
  # Those beside still running (or not yet reaped): one that ends during the
  # step adds its processor time to the step's.
  for pid in "${!beside_steps[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then running+="$pid "; fi
  done
  ticks=$(children_ticks)
  "$@"
  ticks=$(($(children_ticks) - ticks))
  # A step beside that ended meanwhile is counted on its own row: the shell
  # added its processor time to this one's.
  for pid in "${!beside_steps[@]}"; do
    if [[ $running == *" $pid "* && $beside_counted != *" $pid "* ]] && ! kill -0 "$pid" 2>/dev/null; then
      ticks=$((ticks - $(beside_ticks "$pid")))
      beside_counted+="$pid "
    fi
  done
  cost $((SECONDS - start)) $((ticks / tick)) "$name"
}
# The times' last line (before it, /usr/bin/time notes a failure's status).
beside_times() { tail -n1 "$(cut -d'|' -f3 <<<"${beside_steps[$1]}")"; }
beside_ticks() { beside_times "$1" | awk -v tick="$tick" '{printf "%d", ($2 + $3) * tick}'; }
# beside NAME COMMAND...: starts the step; its pid is in $beside_pid.
beside() {
  local name=$1 log times
  shift
  log=$(mktemp)
  times=$(mktemp)
  echo "== $name, beside the next steps"
  setsid /usr/bin/time -o "$times" -f '%e %U %S' "$@" >"$log" 2>&1 &
  beside_pid=$!
  beside_steps[$beside_pid]="$name|$log|$times"
}
# join PID: waits for the step, shows its output and its cost; its status.
join() {
  local pid=$1 name log times status=0
  IFS='|' read -r name log times <<<"${beside_steps[$pid]}"
  wait "$pid" || status=$?
  echo "== $name (it ran beside the steps before)"
  cat "$log"
  cost "$(beside_times "$pid" | awk '{printf "%d", $1}')" $(($(beside_ticks "$pid") / tick)) "$name (beside)"
  rm -f "$log" "$times"
  unset "beside_steps[$pid]"
  return "$status"
}
print_costs() {
  echo "== cost of each step, in seconds"
  printf '%6s %6s  %s\n' wall cpu step
  printf '%s\n' "${costs[@]}"
  printf '%6d %6d  %s\n' "$SECONDS" $(($(children_ticks) / tick)) total
}
