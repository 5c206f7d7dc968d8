#!/bin/sh
# The core's libraries end no process and hold no program-wide state: none
# refers to an exit function, and none defines an object in writable memory
# but the compiler's own (DW.ref.*: the exception tables' references to type
# information) and the one-time CPU feature choices named here.
#   core_symbols.sh LIBRARY...
set -eu
allowed_cpu_choices='_ZN12_GLOBAL__N_1L16kDropCountsOfOneE'
status=0
for library in "$@"; do
  [ -f "$library" ] || { echo "$library: no such library" >&2; exit 1; }
  exits=$(nm -u "$library" | awk '{print $NF}' | grep -E '^(exit|_exit|_Exit|abort|quick_exit)$' | sort -u || true)
  if [ -n "$exits" ]; then
    echo "$library refers to $(echo "$exits" | tr '\n' ' ')" >&2
    status=1
  fi
  # Objects whose section is writable: .data, .bss and their thread-local and
  # named variants; .data.rel.ro is written once, before main, and stays.
  state=$(objdump -t "$library" | awk '$3 == "O" && $4 ~ /^\.(t?data|t?bss)/ && $4 !~ /^\.data\.rel\.ro/ {print $NF}' |
    grep -v -x -e 'DW\.ref\..*' -e "$allowed_cpu_choices" | sort -u || true)
  if [ -n "$state" ]; then
    echo "$library holds writable objects: $(echo "$state" | c++filt | tr '\n' ' ')" >&2
    status=1
  fi
done
exit $status
