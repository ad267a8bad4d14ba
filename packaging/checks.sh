# Sourced by the package checks: set check_name first. say reports a failed
# check (and remembers it in fail), ok a passed one, same compares.
fail=0
say() { echo "$check_name: $*"; fail=1; }
ok() { echo "$check_name: ok: $*"; }
same() {  # same WHAT GOT WANTED
  if [[ "$2" == "$3" ]]; then ok "$1 = $2"; else say "$1 is '$2', expected '$3'"; fi
}
